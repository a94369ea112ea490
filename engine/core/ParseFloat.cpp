#include "engine/core/ParseFloat.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace eng {

std::optional<float> parseWholeFloat(std::string_view text) {
    if (text.empty()) return std::nullopt;
    float value = 0.0f;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
#else
    // A standard library without floating-point from_chars (Emscripten's libc++ 13): strtof,
    // kept to what from_chars reads. strtof would also take leading space, '+' and hex.
    const std::string_view digits = text.substr(text[0] == '-' ? 1 : 0);
    if (digits.empty() || digits[0] == '+' || std::isspace(static_cast<unsigned char>(digits[0])) ||
        text[0] == '+' || (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
        return std::nullopt;
    }
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
#endif
    return value;
}

}  // namespace eng

#pragma once
// Reads a whole text as one float, as std::from_chars does: the number fills the text, with no
// leading space or '+', in the fixed or exponent format (no hex). Null when it does not.
#include <optional>
#include <string_view>

namespace eng {

std::optional<float> parseWholeFloat(std::string_view text);

}  // namespace eng

#pragma once
// A read-only view of one value in a scene or template file, as handed to field readers
// (FieldCodec<T>::read). The engine's JSON reader makes these; game code only looks through
// them, so no JSON library reaches game or app headers. A view lives as long as the document
// it looks into: take what you need (a string, a number) before the read returns.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace eng {

class SceneValue {
public:
    // Made by the engine from its JSON document's values (any type with that library's
    // interface); the constraint keeps unrelated types from converting by accident.
    template <class J, class = decltype(std::declval<const J&>().is_discarded())>
    SceneValue(const J& json) : json_(&json) {}  // NOLINT: implicit on purpose

    bool isNull() const;
    bool isBool() const;
    bool isString() const;
    bool isNumber() const;
    bool isInteger() const;  // a whole number (signed or unsigned)
    bool isArray() const;
    bool isObject() const;

    // Only after the matching is...() check.
    bool asBool() const;
    std::string asString() const;
    double asDouble() const;
    // Whole numbers: false if the value does not fit in 64 signed bits.
    bool asInt64(int64_t& out) const;

    // Lists: the element count and one element.
    size_t size() const;
    SceneValue operator[](size_t index) const;

    // For the engine's readers: the document value this view looks at.
    const void* raw() const { return json_; }

private:
    const void* json_;
};

}  // namespace eng

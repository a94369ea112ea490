/*
 * Answers type questions about one JSON value and copies plain data out of it, reaching the value
 * through json(). Nothing is cached here, so each answer comes from the document itself.
 */
#include "engine/scene/SceneValue.h"

#include "engine/scene/Json.h"

namespace eng {

bool SceneValue::isNull() const { return json(*this).is_null(); }
bool SceneValue::isBool() const { return json(*this).is_boolean(); }
bool SceneValue::isString() const { return json(*this).is_string(); }
bool SceneValue::isNumber() const { return json(*this).is_number(); }
bool SceneValue::isInteger() const { return json(*this).is_number_integer(); }
bool SceneValue::isArray() const { return json(*this).is_array(); }
bool SceneValue::isObject() const { return json(*this).is_object(); }

bool SceneValue::asBool() const { return json(*this).get<bool>(); }
std::string SceneValue::asString() const { return json(*this).get<std::string>(); }
double SceneValue::asDouble() const { return json(*this).get<double>(); }

bool SceneValue::asInt64(int64_t& out) const {
    const Json& j = json(*this);
    if (!j.is_number_integer()) return false;
    // Above the signed range the library would wrap the number round to a negative one.
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
    // A refused value leaves out untouched. For example, 9223372036854775807 passes, while
    // 9223372036854775808 is held as unsigned and stops at the range check.
    out = j.get<int64_t>();
    return true;
}

size_t SceneValue::size() const { return json(*this).size(); }
// The index is not checked here, so keep it below size(). The result looks into the same document.
SceneValue SceneValue::operator[](size_t index) const { return SceneValue(json(*this)[index]); }

}  // namespace eng

#pragma once

// How a JSON value is named in the readers' faults. Pure.

#include <string>
#include <string_view>

namespace ambrook::text {

enum class JsonKind { kNull, kBoolean, kInteger, kFloat, kString, kArray, kObject };

// "null", "boolean `true`", "integer `7`", "floating point `1.5`", "string \"a\""
// (the characters written as a JSON string, invalid UTF-8 as U+FFFD),
// "sequence" or "map", as in "invalid type: {}, expected a string". `text` is
// the literal of a boolean or number, or the string's characters.
std::string describe_json_value(JsonKind kind, std::string_view text = {});

}  // namespace ambrook::text

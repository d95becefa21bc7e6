/*
 * Turns a JSON kind and its literal text into the phrase used in fault messages; only strings are
 * re-escaped, through the JSON library.
 */
#include "text/json_description.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace ambrook::text {

std::string describe_json_value(JsonKind kind, std::string_view text) {
  switch (kind) {
    case JsonKind::kNull:
      return "null";
    case JsonKind::kBoolean:
      return fmt::format("boolean `{}`", text);
    case JsonKind::kInteger:
      return fmt::format("integer `{}`", text);
    case JsonKind::kFloat:
      return fmt::format("floating point `{}`", text);
    case JsonKind::kString:
      // No indentation, non-ASCII kept as characters, invalid UTF-8 replaced by U+FFFD; the dump
      // adds the quotes.
      return fmt::format("string {}",
                         nlohmann::json(std::string(text))
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    case JsonKind::kArray:
      return "sequence";
    case JsonKind::kObject:
      return "map";
  }
  return "value";
}

}  // namespace ambrook::text

/*
 * Reads string arguments out of a page call's payload and builds the error text for calls whose
 * arguments do not fit. A JSON payload is looked up by its exact key. A raw-bytes payload, a
 * missing key or a value that is not a string each end in the text "invalid args `key` for command
 * `command`: cause". describe_json_value supplies the wording for a value of the wrong kind.
 */
#include "shell/call_arguments.h"

#include <fmt/format.h>

#include "text/json_description.h"

namespace ambrook {
namespace {

// Every argument error uses this frame, and the specific cause follows the colon.
std::string invalid_args(std::string_view key, std::string_view command, std::string_view cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

// Only strings are read here, so the cause names the kind that was found, worded by
// describe_json_value.
std::string invalid_type(std::string_view key, std::string_view command,
                         const nlohmann::json& value) {
  return invalid_args(
      key, command, fmt::format("invalid type: {}, expected a string", describe_json_value(value)));
}

// The value under the key, or nullptr when the payload has no such key.
const nlohmann::json* find_key(const nlohmann::json& payload, std::string_view key) {
  // A payload that is not an object (an array, a string, null) has no keys, so a required argument
  // reads as missing rather than as the wrong type.
  if (!payload.is_object()) return nullptr;
  auto it = payload.find(key);
  return it == payload.end() ? nullptr : &*it;
}

// A call that carried raw bytes has no keys at all; the key and command appear both in the frame
// and again in the cause.
std::string bytes_payload(std::string_view key, std::string_view command) {
  return invalid_args(
      key, command,
      fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                  command, key));
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  using text::JsonKind;
  // Signed and unsigned integers share one kind. Numbers pass their dumped JSON text and strings
  // their raw text, so the description can quote the value.
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return text::describe_json_value(JsonKind::kNull);
    case nlohmann::json::value_t::boolean:
      return text::describe_json_value(JsonKind::kBoolean, value.get<bool>() ? "true" : "false");
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return text::describe_json_value(JsonKind::kInteger, value.dump());
    case nlohmann::json::value_t::number_float:
      return text::describe_json_value(JsonKind::kFloat, value.dump());
    case nlohmann::json::value_t::array:
      return text::describe_json_value(JsonKind::kArray);
    case nlohmann::json::value_t::object:
      return text::describe_json_value(JsonKind::kObject);
    case nlohmann::json::value_t::string:
      return text::describe_json_value(JsonKind::kString, value.get_ref<const std::string&>());
    // Reached only for kinds outside the cases above, such as a discarded or binary value.
    default:
      return "unexpected value";
  }
}

std::expected<std::string, std::string> take_string_arg(const CommandPayload& args,
                                                        std::string_view command,
                                                        std::string_view key) {
  const auto* json = std::get_if<nlohmann::json>(&args);
  // Checks run in this order: bytes payload, then missing key, then type. The first one that fails
  // gives the error.
  if (json == nullptr) return std::unexpected(bytes_payload(key, command));
  const nlohmann::json* value = find_key(*json, key);
  if (value == nullptr) {
    return std::unexpected(invalid_args(
        key, command, fmt::format("command {} missing required key {}", command, key)));
  }
  // For example, {"path": 5} read as key path for command open fails here with "invalid args
  // `path` for command `open`: invalid type: …, expected a string".
  if (!value->is_string()) return std::unexpected(invalid_type(key, command, *value));
  return value->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> take_optional_string_arg(
    const CommandPayload& args, std::string_view command, std::string_view key) {
  const auto* json = std::get_if<nlohmann::json>(&args);
  if (json == nullptr) return std::unexpected(bytes_payload(key, command));
  const nlohmann::json* value = find_key(*json, key);
  // Null counts as absent, but any other value that is not a string is still an error: {"dir":
  // null} gives none, while {"dir": 3} fails.
  if (value == nullptr || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string()) return std::unexpected(invalid_type(key, command, *value));
  return std::optional<std::string>{value->get<std::string>()};
}

}  // namespace ambrook

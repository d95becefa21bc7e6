/*
 * Checks take_string_arg and take_optional_string_arg against JSON and raw-bytes payloads,
 * including the exact error text. Each error is "invalid args `key` for command `name`: " followed
 * by a detail naming a missing key, the JSON type found, or a bytes payload.
 */
#include "shell/call_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ambrook {
namespace {

struct ArgumentCase {
  const char* payload;  // JSON text, or nullptr for a raw-bytes payload
  const char* command;
  const char* key;
  std::optional<std::string> required;  // what take_string_arg gives, or nullopt for an error
  // Expected error text, used only when required is nullopt.
  std::string required_error;
};

// nullptr gives a three-byte RawBytes payload; any other text is parsed as JSON, which throws on
// malformed text.
CommandPayload payload_of(const char* text) {
  if (text == nullptr) return RawBytes{{1, 2, 3}};
  return nlohmann::json::parse(text);
}

TEST(TakeStringArg, ReadsTheKeyOrGivesTheExactError) {
  // An empty string is a valid value, and extra keys are ignored. Key lookup is case-sensitive, so
  // "ServerUrl" does not match "serverUrl", and an array payload counts as a missing key.
  // Integers, floats and booleans show their value in backticks, while null, arrays and objects
  // show only their kind.
  const ArgumentCase cases[] = {
      {R"({"url": "https://x"})", "fetch_url_text", "url", "https://x", ""},
      {R"({"url": ""})", "fetch_url_text", "url", "", ""},
      {R"({"url": "a", "extra": 1})", "fetch_url_text", "url", "a", ""},
      {R"({})", "fetch_url_text", "url", std::nullopt,
       "invalid args `url` for command `fetch_url_text`: command fetch_url_text missing required "
       "key url"},
      {R"({"url": null})", "fetch_url_text", "url", std::nullopt,
       "invalid args `url` for command `fetch_url_text`: invalid type: null, expected a string"},
      {R"({"filename": 7})", "install_ofx", "filename", std::nullopt,
       "invalid args `filename` for command `install_ofx`: invalid type: integer `7`, expected a "
       "string"},
      {R"({"filename": -3})", "install_ofx", "filename", std::nullopt,
       "invalid args `filename` for command `install_ofx`: invalid type: integer `-3`, expected a "
       "string"},
      {R"({"filename": 1.5})", "install_ofx", "filename", std::nullopt,
       "invalid args `filename` for command `install_ofx`: invalid type: floating point `1.5`, "
       "expected a string"},
      {R"({"filename": true})", "install_ofx", "filename", std::nullopt,
       "invalid args `filename` for command `install_ofx`: invalid type: boolean `true`, expected "
       "a string"},
      {R"({"filename": false})", "install_ofx", "filename", std::nullopt,
       "invalid args `filename` for command `install_ofx`: invalid type: boolean `false`, expected "
       "a string"},
      {R"({"filename": [1]})", "install_ofx", "filename", std::nullopt,
       "invalid args `filename` for command `install_ofx`: invalid type: sequence, expected a "
       "string"},
      {R"({"filename": {}})", "install_ofx", "filename", std::nullopt,
       "invalid args `filename` for command `install_ofx`: invalid type: map, expected a string"},
      {R"({"ServerUrl": "x"})", "install_ofx", "serverUrl", std::nullopt,
       "invalid args `serverUrl` for command `install_ofx`: command install_ofx missing required "
       "key serverUrl"},
      {R"(["serverUrl"])", "install_ofx", "serverUrl", std::nullopt,
       "invalid args `serverUrl` for command `install_ofx`: command install_ofx missing required "
       "key serverUrl"},
      {nullptr, "fetch_versions", "serverUrl", std::nullopt,
       "invalid args `serverUrl` for command `fetch_versions`: command fetch_versions expected a "
       "value "
       "for key serverUrl but the IPC call used a bytes payload"},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.payload ? c.payload : "<bytes>");
    // The command and key go into the error text verbatim, so these names must match the expected
    // strings.
    auto result = take_string_arg(payload_of(c.payload), c.command, c.key);
    if (c.required) {
      // ASSERT stops the whole test at the first failing case, and the streamed error shows why a
      // value was refused.
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(*result, *c.required);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.required_error);
    }
  }
}

// Missing and null both give an empty inner optional, while "" stays an empty string. Wrong types
// and bytes payloads fail with the same texts as take_string_arg.
TEST(TakeOptionalStringArg, MissingAndNullAreNoneEmptyIsAText) {
  struct Case {
    const char* payload;
    std::optional<std::optional<std::string>> value;  // outer nullopt: an error
    std::string error;
  } cases[] = {
      {R"({})", std::optional<std::string>{}, ""},
      {R"({"username": null})", std::optional<std::string>{}, ""},
      {R"({"username": ""})", std::optional<std::string>{""}, ""},
      {R"({"username": "ana"})", std::optional<std::string>{"ana"}, ""},
      {R"({"username": 2})", std::nullopt,
       "invalid args `username` for command `fetch_ofx_versions`: invalid type: integer `2`, "
       "expected a string"},
      {nullptr, std::nullopt,
       "invalid args `username` for command `fetch_ofx_versions`: command fetch_ofx_versions "
       "expected a "
       "value for key username but the IPC call used a bytes payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload ? c.payload : "<bytes>");
    auto result = take_optional_string_arg(payload_of(c.payload), "fetch_ofx_versions", "username");
    if (c.value) {
      ASSERT_TRUE(result.has_value()) << result.error();
      // Compares the inner optionals, so an empty result must meet an empty expectation.
      EXPECT_EQ(*result, *c.value);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace ambrook

#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "shell/access/allowed_command_entry.h"

namespace ambrook {

// Raw bytes that a page call carries in place of a JSON argument object.
struct RawBytes {
  std::vector<std::uint8_t> bytes;
};

// The arguments of a page call: normally a JSON object keyed by camelCase names.
using CommandPayload = std::variant<nlohmann::json, RawBytes>;

// The JSON text of a success. A text that the program's own JSON writer made
// (written) goes to the page as it is; any other text is checked when the
// shell delivers it, and a text that is not one JSON value is refused there.
class SuccessJson {
 public:
  SuccessJson() = default;
  // A text from outside the JSON writer, to be checked.
  SuccessJson(std::string text) : text_(std::move(text)) {}
  SuccessJson(const char* text) : text_(text) {}

  // The value as compact JSON. Throws nlohmann::json::type_error where the
  // value cannot be written (a string that is not UTF-8).
  static SuccessJson written(const nlohmann::json& value);

  const std::string& text() const { return text_; }
  // Whether the JSON writer made the text, so that it needs no check.
  bool is_written() const { return written_; }

  // Equal texts are equal, whoever made them.
  friend bool operator==(const SuccessJson& a, const SuccessJson& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
  bool written_ = false;
};

// How a call is settled: the JSON text of a success, or the JSON error value of
// a failure (for the program's commands always a JSON string).
using ReplyOutcome = std::expected<SuccessJson, nlohmann::json>;

// The reply of one call. Move-only; the first answer uses it up and later
// answers are ignored. It may be answered from any thread: the shell delivers
// the outcome to the page on the main thread.
class CommandReply {
 public:
  using Sink = std::move_only_function<void(ReplyOutcome)>;

  CommandReply() = default;
  explicit CommandReply(Sink sink) : sink_(std::move(sink)) {}
  CommandReply(CommandReply&&) noexcept = default;
  CommandReply& operator=(CommandReply&&) noexcept = default;
  CommandReply(const CommandReply&) = delete;
  CommandReply& operator=(const CommandReply&) = delete;

  // Settles the call once; returns false when it had been settled already.
  bool answer(ReplyOutcome outcome);
  bool answered() const { return !sink_; }

 private:
  Sink sink_;
};

// One call of the page, made by the shell and handed over by value.
struct CommandCall {
  std::string command;
  CommandPayload payload;
  CommandReply reply;
  // What the access check resolved for the call; empty for the program's commands.
  std::vector<AllowedCommandEntry> permission_entries;
};

// The one handler slot of the shell. Returns true when the call has been
// answered or a task that will answer it has been started; false when the call
// was not taken, which the shell then refuses with "Command {} not found".
using CommandHandler = std::function<bool(CommandCall)>;

}  // namespace ambrook

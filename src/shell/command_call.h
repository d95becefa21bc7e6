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

// How a call is settled: the compact JSON text of a success, or the JSON error
// value of a failure (for the program's commands always a JSON string).
using ReplyOutcome = std::expected<std::string, nlohmann::json>;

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

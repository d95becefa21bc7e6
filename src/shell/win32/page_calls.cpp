/*
 * Parses one page call, checks its command and payload, builds a CommandCall with the calling
 * page's origin, and hands it to route_page_call. The caller's settle callback is wrapped in a
 * PendingReply whose ownership moves into the CommandReply closure. Whichever path answers,
 * whether an early parse error here or the routed handler later, the call is settled once. A reply
 * that is dropped unanswered rejects the call with "Command NAME was not answered".
 */
#include "shell/win32/page_calls.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>

#include "shell/page_bridge.h"
#include "shell/page_origin.h"

namespace ambrook::win32 {
namespace {

// The page's end of one call: settles it once, and rejects it when it is
// dropped unanswered rather than leave the page waiting.
class PendingReply {
 public:
  PendingReply(std::string command, std::move_only_function<void(std::string)> settle)
      : command_(std::move(command)), settle_(std::move(settle)) {}
  // The exchange leaves the moved-from settle_ empty, so its destructor sends no rejection;
  // without it, moving the reply into the closure could reject a call that is still pending.
  PendingReply(PendingReply&& other) noexcept
      : command_(std::move(other.command_)), settle_(std::exchange(other.settle_, nullptr)) {}
  PendingReply& operator=(PendingReply&&) = delete;
  // Rejects only a reply that was neither settled nor moved from, since both of those empty
  // settle_.
  ~PendingReply() {
    if (settle_)
      settle(std::unexpected(nlohmann::json(fmt::format("Command {} was not answered", command_))));
  }

  void settle(const ReplyOutcome& outcome) {
    if (!settle_) return;
    // Emptying settle_ before the call makes any later settle, and the destructor, do nothing;
    // reply_envelope turns the outcome into the text the page reads.
    std::exchange(settle_, nullptr)(reply_envelope(outcome));
  }

 private:
  std::string command_;
  std::move_only_function<void(std::string)> settle_;
};

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Built once at compile time: each of the 256 byte values maps to its 0-63 place in the
  // alphabet, or to -1 outside it.
  static constexpr auto kValues = [] {
    std::array<int, 256> values{};
    values.fill(-1);
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
      values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return values;
  }();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::vector<std::uint8_t> bytes;
  unsigned bits = 0;
  int count = 0;
  // Each character adds 6 bits; once 8 or more are gathered, the top byte goes out. "TWE=" loses
  // its "=", then T=19 and W=22 give 1238 over 12 bits, so byte 77 ('M') with 4 bits left; E=4
  // makes 10 bits and byte 97 ('a'); the last 2 bits are dropped.
  for (char c : text) {
    int value = kValues[static_cast<unsigned char>(c)];
    // Any other character, whitespace or an '=' inside the text included, fails the whole decode.
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

std::optional<std::string> string_member(const nlohmann::json& message, const char* name) {
  auto found = message.find(name);
  // A member that is present but not a string, such as a numeric "command", counts as missing.
  if (found == message.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The payload of a call message: {"bytes": base64 text} or {"json": text}.
std::expected<CommandPayload, std::string> read_payload(const nlohmann::json& message) {
  // "bytes" is checked first, so a message with both members uses it, and bad base64 does not fall
  // back to "json".
  if (std::optional<std::string> base64 = string_member(message, "bytes")) {
    auto bytes = decode_base64(*base64);
    if (!bytes) return std::unexpected("the bytes are not base64");
    return RawBytes{std::move(*bytes)};
  }
  std::optional<std::string> text = string_member(message, "json");
  if (!text) return std::unexpected("the call carries no arguments");
  // With no callback and exceptions off, bad text gives a discarded value instead of throwing.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded()) return std::unexpected("the arguments are not JSON");
  return json;
}

}  // namespace

void route_page_call_message(PageCall call, const std::string& window_label,
                             const ShellState& shell,
                             std::move_only_function<void(std::string envelope)> settle) {
  auto message = nlohmann::json::parse(call.message, nullptr, false);
  // Unparsable text and non-object JSON both end as the no-command error below.
  std::optional<std::string> command =
      message.is_object() ? string_member(message, "command") : std::nullopt;
  // Made before any check, so every return below settles through it; an absent command gives an
  // empty name for the "not answered" text.
  PendingReply pending(command.value_or(""), std::move(settle));
  if (!command) {
    pending.settle(std::unexpected(unreadable_call_error("the call names no command")));
    return;
  }
  auto payload = read_payload(message);
  if (!payload) {
    pending.settle(std::unexpected(unreadable_call_error(payload.error())));
    return;
  }

  CallOrigin origin;
  origin.window_label = window_label;
  // Each window holds one web view, the one that fills it, so both labels are the window's.
  origin.webview_label = window_label;
  origin.url = std::move(call.page_url);
  origin.local = is_local_page_url(origin.url);

  CommandCall command_call;
  command_call.command = std::move(*command);
  command_call.payload = std::move(*payload);
  // The closure is mutable because settle empties the PendingReply; a handler that drops the
  // CommandReply uncalled destroys it and so rejects the call.
  command_call.reply = CommandReply(
      [pending = std::move(pending)](ReplyOutcome outcome) mutable { pending.settle(outcome); });
  // access_rules is dereferenced here, so it must be set before any page call.
  route_page_call(std::move(command_call), origin, *shell.access_rules, shell.plugins,
                  shell.command_handler);
}

}  // namespace ambrook::win32

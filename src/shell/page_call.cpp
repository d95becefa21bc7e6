/*
 * Turns a page message into a routed CommandCall. take_page_call checks the command and reads the
 * payload with read_payload, taking base64 bytes first and JSON text otherwise. It then wraps the
 * PendingPageReply inside the call's CommandReply, so whatever answers the call settles the page's
 * promise once. A dropped reply rejects the promise from PendingPageReply's destructor.
 */
#include "shell/page_call.h"

#include <fmt/format.h>

#include <array>

#include "shell/page_bridge.h"
#include "shell/page_origin.h"

namespace ambrook {
namespace {

constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> base64_ranks() {
  std::array<std::uint8_t, 256> ranks{};
  ranks.fill(kNotInAlphabet);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    ranks[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  // "=" ranks 0, so padding shifts zero bits into the group. decode_base64 then drops the bytes
  // those bits would fill.
  ranks['='] = 0;
  return ranks;
}

std::expected<CommandPayload, std::string> read_payload(PageMessage& message) {
  if (message.bytes) return RawBytes{decode_base64(*message.bytes)};
  if (!message.json) return std::unexpected("the call carries no arguments");
  // Parsed without exceptions: a parse failure yields a discarded value instead of throwing.
  auto json = nlohmann::json::parse(*message.json, nullptr, false);
  if (json.is_discarded()) return std::unexpected("the arguments are not JSON");
  return json;
}

}  // namespace

PendingPageReply::PendingPageReply(std::string command, Deliver deliver)
    : command_(std::move(command)), deliver_(std::move(deliver)) {}

PendingPageReply::~PendingPageReply() {
  if (deliver_)
    settle(std::unexpected(nlohmann::json(fmt::format("Command {} was not answered", command_))));
}

void PendingPageReply::settle(const ReplyOutcome& outcome) {
  if (!deliver_) return;
  Deliver deliver = std::move(deliver_);
  // Cleared explicitly because a moved-from function is not guaranteed to be empty. This is what
  // makes later settles and the destructor do nothing.
  deliver_ = nullptr;
  deliver(reply_envelope(outcome));
}

std::vector<std::uint8_t> decode_base64(std::string_view text) {
  static constexpr std::array<std::uint8_t, 256> kRanks = base64_ranks();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int count = 0;
  char last = 0, before_last = 0;
  for (char c : text) {
    std::uint8_t rank = kRanks[static_cast<unsigned char>(c)];
    if (rank == kNotInAlphabet) continue;
    before_last = last;
    last = c;
    group = (group << 6) | rank;
    if (++count < 4) continue;
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    // Example: "TWE=" ranks 19, 22, 4, 0, so the group is 5071104. It yields 77 and 97, and the
    // third byte is dropped because the last character is "=".
    if (before_last != '=') bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (last != '=') bytes.push_back(static_cast<std::uint8_t>(group));
    group = 0;
    count = 0;
  }
  return bytes;
}

CallOrigin call_origin(std::string_view window_label, std::string_view url) {
  CallOrigin origin;
  origin.window_label = window_label;
  origin.webview_label = window_label;
  origin.url = url;
  origin.local = is_local_page_url(origin.url);
  return origin;
}

void take_page_call(PendingPageReply pending, PageMessage message, const CallOrigin& origin,
                    const ShellState& shell) {
  if (!message.command) {
    pending.settle(std::unexpected(unreadable_call_error("the call names no command")));
    return;
  }
  auto payload = read_payload(message);
  if (!payload) {
    pending.settle(std::unexpected(unreadable_call_error(payload.error())));
    return;
  }
  CommandCall call;
  call.command = std::move(*message.command);
  call.payload = std::move(*payload);
  call.reply = CommandReply(
      [pending = std::move(pending)](ReplyOutcome outcome) mutable { pending.settle(outcome); });
  route_page_call(std::move(call), origin, *shell.access_rules, shell.plugins,
                  shell.command_handler);
}

}  // namespace ambrook

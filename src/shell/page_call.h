#pragma once

// A page call as every backend receives it: the message's fields, its pending
// reply, and the caller's origin, turned into a CommandCall and routed.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/call_router.h"
#include "shell/command_call.h"
#include "shell/shell_state.h"

namespace ambrook {

// The page's side of one pending call. Settled once, from any thread; the
// envelope (reply_envelope) goes to `deliver`, which must hand it to the page
// on the main thread. A reply dropped unsettled rejects the call with
// "Command {} was not answered" rather than leave the page waiting.
class PendingPageReply {
 public:
  using Deliver = std::move_only_function<void(std::string envelope)>;

  PendingPageReply(std::string command, Deliver deliver);
  PendingPageReply(PendingPageReply&&) noexcept = default;
  PendingPageReply& operator=(PendingPageReply&&) noexcept = default;
  ~PendingPageReply();

  // Settles the call; later calls do nothing.
  void settle(const ReplyOutcome& outcome);

 private:
  std::string command_;
  Deliver deliver_;
};

// The string fields of a call message, as the backend read them: "command",
// then the payload, {"bytes": base64 text} or else {"json": text}.
struct PageMessage {
  std::optional<std::string> command;
  std::optional<std::string> bytes;
  std::optional<std::string> json;
};

// The origin of a call from the window with the label whose page is at `url`.
CallOrigin call_origin(std::string_view window_label, std::string_view url);

// Reads the message and routes the call, or settles it with the error
// "Invalid page call: {cause}" when it names no command or its payload cannot
// be read. Main thread only.
void take_page_call(PendingPageReply pending, PageMessage message, const CallOrigin& origin,
                    const ShellState& shell);

// The bytes of a base64 text: characters outside the alphabet are skipped, a
// group cut short at the end is dropped, "=" ends the bytes of its group.
std::vector<std::uint8_t> decode_base64(std::string_view text);

}  // namespace ambrook

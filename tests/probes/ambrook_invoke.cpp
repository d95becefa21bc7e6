// ambrook-invoke COMMAND [JSON | --bytes]
// Makes one page call through the real command handler and prints one line:
// {"ok": VALUE} or {"err": VALUE}.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "dispatch/dispatch_command.h"

namespace {

// Waits for the one answer of a call, from whichever thread gives it.
class AnswerSlot {
 public:
  void put(ambrook::ReplyOutcome outcome) {
    {
      std::lock_guard lock(mutex_);
      outcome_ = std::move(outcome);
    }
    ready_.notify_all();
  }
  ambrook::ReplyOutcome take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return outcome_.has_value(); });
    return std::move(*outcome_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<ambrook::ReplyOutcome> outcome_;
};

int usage() {
  std::fputs("usage: ambrook-invoke COMMAND [JSON | --bytes]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return usage();
  ambrook::CommandCall call;
  call.command = argv[1];
  std::string_view argument = argc == 3 ? argv[2] : "{}";
  if (argument == "--bytes") {
    call.payload = ambrook::RawBytes{{0x00, 0x01, 0x02}};
  } else {
    auto json = nlohmann::json::parse(argument, nullptr, false);
    if (json.is_discarded()) {
      std::fputs("ambrook-invoke: the arguments are not JSON\n", stderr);
      return 2;
    }
    call.payload = std::move(json);
  }

  AnswerSlot slot;
  call.reply = ambrook::CommandReply(
      [&slot](ambrook::ReplyOutcome outcome) { slot.put(std::move(outcome)); });
  std::string command = call.command;
  nlohmann::json line;
  if (!ambrook::dispatch_command(std::move(call))) {
    line["err"] = "Command " + command + " not found";
  } else if (ambrook::ReplyOutcome outcome = slot.take()) {
    line["ok"] = nlohmann::json::parse(*outcome);
  } else {
    line["err"] = std::move(outcome.error());
  }
  std::puts(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return 0;
}

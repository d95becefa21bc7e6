#include "shell/page_bridge.h"

#include <fmt/format.h>

namespace ambrook {

std::string reply_envelope(const ReplyOutcome& outcome) {
  nlohmann::json envelope = nlohmann::json::object();
  if (outcome) {
    auto value = nlohmann::json::parse(*outcome, nullptr, false);
    if (value.is_discarded()) {
      envelope["err"] = "JSON error: the reply is not JSON";
    } else {
      envelope["ok"] = std::move(value);
    }
  } else {
    envelope["err"] = outcome.error();
  }
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json unreadable_call_error(std::string_view cause) {
  return fmt::format("Invalid page call: {}", cause);
}

}  // namespace ambrook

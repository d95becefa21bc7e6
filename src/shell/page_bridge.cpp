#include "shell/page_bridge.h"

#include <fmt/format.h>

namespace ambrook {

std::string reply_envelope(const ReplyOutcome& outcome) {
  nlohmann::json envelope = nlohmann::json::object();
  if (outcome) {
    // The success text goes into the envelope as it is, never read into a value
    // and written again; only a text that the JSON writer did not make is checked.
    const std::string& json = outcome->text();
    if (outcome->is_written() || nlohmann::json::accept(json)) {
      constexpr std::string_view kOpen = R"({"ok":)";
      std::string text;
      text.reserve(kOpen.size() + json.size() + 1);
      text.append(kOpen).append(json).push_back('}');
      return text;
    }
    envelope["err"] = "JSON error: the reply is not JSON";
  } else {
    envelope["err"] = outcome.error();
  }
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json unreadable_call_error(std::string_view cause) {
  return fmt::format("Invalid page call: {}", cause);
}

}  // namespace ambrook

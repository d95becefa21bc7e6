/*
 * Turns command results into the outcome sent back to the page, and hands that outcome to the
 * call's reply.
 */
#include "dispatch/reply.h"

namespace ambrook {

nlohmann::json text_to_error_value(std::string_view text) {
  return nlohmann::json(std::string(text));
}

void reply_to_command(CommandReply reply, ReplyOutcome outcome) {
  reply.answer(std::move(outcome));
}

ReplyOutcome outcome_of(std::expected<nlohmann::json, std::string> result) {
  if (!result) return std::unexpected(text_to_error_value(result.error()));
  try {
    // Writing throws on a string that is not valid UTF-8, and that throw becomes an error outcome
    // instead.
    return SuccessJson::written(*result);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(text_to_error_value(std::string("JSON error: ") + e.what()));
  }
}

}  // namespace ambrook

/*
 * Builds success texts and settles each reply at most once.
 */
#include "shell/command_call.h"

namespace ambrook {

SuccessJson SuccessJson::written(const nlohmann::json& value) {
  SuccessJson json(value.dump());
  json.written_ = true;
  return json;
}

bool CommandReply::answer(ReplyOutcome outcome) {
  if (!sink_) return false;
  // The sink is cleared before it runs, so an answer made from inside it returns false.
  Sink sink = std::move(sink_);
  sink_ = nullptr;
  sink(std::move(outcome));
  return true;
}

}  // namespace ambrook

#include "shell/command_call.h"

namespace ambrook {

bool CommandReply::answer(ReplyOutcome outcome) {
  if (!sink_) return false;
  Sink sink = std::move(sink_);
  sink_ = nullptr;
  sink(std::move(outcome));
  return true;
}

}  // namespace ambrook

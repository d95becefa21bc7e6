#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/command_call.h"

namespace ambrook {

class AccessAuthority;

// An extension of the shell that takes the calls "plugin:<name>|<command>".
class Plugin {
 public:
  virtual ~Plugin() = default;

  // The component name between "plugin:" and "|".
  virtual std::string_view name() const = 0;

  // Handles one call that the access rules let through; `command` is the text
  // after "|", and call.permission_entries holds the entries that matched.
  // Answers call.reply exactly once, from any thread. Called on the main thread.
  virtual void handle(std::string_view command, CommandCall call, const AccessAuthority& rules) = 0;
};

}  // namespace ambrook

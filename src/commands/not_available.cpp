/*
 * Formats the error text telling the page that a command is not available yet.
 */
#include <fmt/format.h>

#include "commands/commands.h"

namespace ambrook {

std::string not_available_yet(std::string_view command) {
  return fmt::format("Command {} is not available yet", command);
}

}  // namespace ambrook

#include "commands/commands.h"

namespace ambrook {

CommandResult run_get_installed_ofx_version() {
  return std::unexpected(not_available_yet("get_installed_ofx_version"));
}

}  // namespace ambrook

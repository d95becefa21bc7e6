/*
 * Reports the version found in the platform's OFX plug-in folder as a JSON value, passing on the
 * lookup's error text unchanged.
 */
#include "commands/commands.h"
#include "installed/installed_version.h"
#include "sys/platform.h"

namespace ambrook {

CommandResult run_get_installed_ofx_version() {
  auto version = get_installed_ofx_version(sys::OFX_PLUGIN_FOLDER);
  if (!version) return std::unexpected(std::move(version.error()));
  return nlohmann::json(std::move(*version));
}

}  // namespace ambrook

#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/command_call.h"

namespace ambrook {

// What a command gives: its JSON value, or its error text.
using CommandResult = std::expected<nlohmann::json, std::string>;

// The inline command: runs on the thread that called dispatch_command.
// Its payload is not looked at.
CommandResult run_get_installed_ofx_version();

// The task commands: each reads its arguments in order (the first failing read
// is the result) and runs its body. Called on a worker thread.
CommandResult run_fetch_ofx_versions(const CommandPayload& args);
CommandResult run_install_ofx(const CommandPayload& args);
CommandResult run_fetch_url_text(const CommandPayload& args);
CommandResult run_fetch_versions(const CommandPayload& args);
CommandResult run_install_dctl(const CommandPayload& args);

}  // namespace ambrook

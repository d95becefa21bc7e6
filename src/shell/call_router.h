#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/access/access_authority.h"
#include "shell/command_call.h"
#include "shell/plugin.h"

namespace ambrook {

// Where a page call comes from.
struct CallOrigin {
  std::string window_label;   // "main" for the program's window
  std::string webview_label;  // the web view's label, the window's label here
  bool local = true;          // the program's own page (our scheme and host)
  std::string url;            // the calling page's address
};

using PluginTable = std::vector<std::unique_ptr<Plugin>>;

// Routes one page call on the main thread: the access check, then the plugin
// named by a "plugin:" key or the command handler. Every refusal answers the
// call's reply itself ("Command {} not allowed by ACL", "plugin {} not found",
// "Command {} not found").
void route_page_call(CommandCall call, const CallOrigin& origin, const AccessAuthority& rules,
                     const PluginTable& plugins, const CommandHandler& handler);

}  // namespace ambrook

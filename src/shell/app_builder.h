#pragma once

// Assembling the shell before it runs: extensions and the one command handler.

#include <memory>
#include <string>
#include <vector>

#include "shell/call_router.h"
#include "shell/command_call.h"
#include "shell/plugin.h"

namespace ambrook {

// An extension of the shell: its native plugin and the scripts it adds to every page.
struct Extension {
  std::unique_ptr<Plugin> plugin;
  std::vector<std::string> page_scripts;  // run after the context's global script bundles
};

// What run_app needs besides the application context. Built on the main thread.
struct AppBuilder {
  PluginTable plugins;
  std::vector<std::string> page_scripts;  // of every registered extension, in order
  CommandHandler command_handler;
};

// A builder with the shell's defaults: no extension, and a command handler
// that takes no call (it answers false for every call).
AppBuilder create_app_builder();

// The URL opener: the plugin "opener" (open_url, reveal_item_in_dir) and, when
// handle_link_clicks is on, the script that opens links that would open a new
// window with the user's default program.
Extension opener_plugin(bool handle_link_clicks);

// The builder with the extension added after those registered before.
AppBuilder register_plugin(AppBuilder builder, Extension extension);

// The builder with its handler slot replaced; the previous handler is released.
AppBuilder set_command_handler(AppBuilder builder, CommandHandler handler);

}  // namespace ambrook

/*
 * Builds the AppBuilder by value: each function takes a builder, changes one part and returns it,
 * so the calls chain and the caller's builder is moved through them.
 */
#include "shell/app_builder.h"

namespace ambrook {

AppBuilder create_app_builder() {
  AppBuilder builder;
  builder.command_handler = [](CommandCall) { return false; };
  return builder;
}

AppBuilder register_plugin(AppBuilder builder, Extension extension) {
  builder.plugins.push_back(std::move(extension.plugin));
  for (std::string& script : extension.page_scripts)
    builder.page_scripts.push_back(std::move(script));
  return builder;
}

AppBuilder set_command_handler(AppBuilder builder, CommandHandler handler) {
  builder.command_handler = std::move(handler);
  return builder;
}

}  // namespace ambrook

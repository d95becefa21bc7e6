/*
 * Assembles the program's fixed context from constants. It holds the settings (one fixed-size main
 * window, the content security policy, build-only values), the parsed identity, the window icon,
 * the access rules, the embedded page files and the two global script bundles.
 */
#include "app/app_context.h"

#include <stdexcept>

#include "app/window_icon.h"
#include "shell/script_api.h"

namespace ambrook {
namespace {

constexpr std::string_view kProductName = "Ambrook Plugins";
constexpr std::string_view kVersion = "1.0.0";

// Min and max both equal the size and resizing is off, so the window stays at exactly 800 × 1000.
WindowSettings main_window() {
  WindowSettings window;
  window.label = "main";
  window.url = "index.html";
  window.title = kProductName;
  window.width = 800;
  window.height = 1000;
  window.min_width = 800;
  window.min_height = 1000;
  window.max_width = 800;
  window.max_height = 1000;
  window.resizable = false;
  return window;
}

AppSettings app_settings() {
  AppSettings settings;
  settings.product_name = kProductName;
  settings.version = kVersion;
  settings.identifier = "com.ambrook.plugins";
  settings.windows = {main_window()};
  settings.security.content_security_policy = kContentSecurityPolicy;
  settings.script_api = true;
  settings.build.page_source_folder = "../src";
  settings.build.icon_files = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                               "icons/icon.icns", "icons/icon.ico"};
  return settings;
}

AppIdentity app_identity() {
  auto version = parse_semantic_version(kVersion);
  // kVersion is a constant, so this throw only fires if that constant is edited into text that is
  // not a semantic version.
  if (!version) throw std::logic_error("the program's version is no semantic version");
  return {std::string(kProductName), *version, "Ambrook", "Ambrook Installer", "ambrook"};
}

}  // namespace

AppContext build_app_context() {
  AppContext context;
  context.settings = app_settings();
  context.identity = app_identity();
  context.default_window_icon = default_window_icon();
  context.access_rules = build_access_authority();
  // Stores the table's address, not a copy, so the table that embedded_page_files returns must
  // outlive the context.
  context.page_files = &embedded_page_files();
  // Core API first, then opener, which is the order pages run them in.
  context.global_script_bundles = {std::string(core_script_api()),
                                   std::string(opener_script_api())};
  return context;
}

}  // namespace ambrook

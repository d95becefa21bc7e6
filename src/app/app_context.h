#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/semantic_version.h"
#include "shell/access/access_authority.h"
#include "shell/assets/asset_table.h"

namespace ambrook {

// The settings of one window, keyed as the shell's window settings.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool center = false;
  std::optional<double> x, y;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  std::optional<bool> devtools;
  std::optional<std::string> theme;
  std::optional<std::string> background_color;
};

struct SecuritySettings {
  std::string content_security_policy;
  bool freeze_prototype = false;
  // The directives to which the shell adds digests and nonces when it serves HTML.
  std::vector<std::string> modifiable_directives = {"script-src", "style-src"};
};

// Values that only the build reads.
struct BuildValues {
  std::string page_source_folder;
  std::vector<std::string> icon_files;
};

struct AppSettings {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  bool script_api = false;  // the shell puts its script API into the page as a global object
  std::map<std::string, std::string> component_settings;
  BuildValues build;
};

struct AppIdentity {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// An image as rows of 8-bit RGBA pixels.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Everything the program fixes when it is built, handed to the shell at start.
struct AppContext {
  AppSettings settings;
  AppIdentity identity;
  std::optional<RgbaImage> application_icon;
  RgbaImage default_window_icon;
  std::unique_ptr<AccessAuthority> access_rules;
  const AssetTable* page_files = nullptr;  // constant data of the program
  // Run in every page before its own script, in this order.
  std::array<std::string, 2> global_script_bundles;
};

// The program's context, made from constants alone.
AppContext build_app_context();

// The content security policy that the shell applies to HTML files.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src http://localhost:* http://* https://*; "
    "script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline';";

}  // namespace ambrook

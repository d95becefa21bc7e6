#pragma once

// What the shell is given to run: its windows, security, icon, scripts, access
// rules and page files. The program fills these in (app/); the shell's defaults
// are the members' initial values.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  std::string content_security_policy;  // applied to HTML files; none when empty
  bool freeze_prototype = false;
  // The directives to which the shell adds digests and nonces when it serves HTML.
  std::vector<std::string> modifiable_directives = {"script-src", "style-src"};
};

// An image as rows of 8-bit RGBA pixels.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Everything run_app needs besides the builder; the shell owns it from then on.
struct ShellSettings {
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  RgbaImage window_icon;  // of every window the shell creates
  // When on, the script API bundles run in every page before its own script, in this order.
  bool script_api = false;
  std::vector<std::string> script_api_bundles;
  std::unique_ptr<AccessAuthority> access_rules;  // required: run_app fails without it
  const AssetTable* page_files = nullptr;         // constant data of the program
};

}  // namespace ambrook

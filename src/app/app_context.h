#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/semantic_version.h"
#include "shell/access/access_authority.h"
#include "shell/assets/asset_table.h"
#include "shell/shell_settings.h"

namespace ambrook {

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

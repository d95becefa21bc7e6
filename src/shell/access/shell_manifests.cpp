// The permission manifests of the shell's components: which commands each one
// offers and which of them its default set grants.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "shell/access/permission_manifest.h"

namespace ambrook {
namespace {

using Names = std::initializer_list<std::string_view>;

// One component's commands. Each command gets an allow record and a deny record, and only those in
// granted are also named by the component's default set. A command listed twice, in one list or
// across both, makes add_record throw.
struct ComponentCommands {
  std::string_view key;
  Names granted;  // offered and named by the default set
  Names other;    // offered, but only by an explicit grant
};

// The nine core components, keyed "core:<name>". shell_permission_manifests gives each its own
// manifest and names each one's default set from the core default set, in this array's order. For
// example, "set_title" under core:window is in other, so "allow-set-title" and "deny-set-title"
// exist but only an explicit grant reaches them.
const std::array<ComponentCommands, 9> kCoreComponents = {{
    {"core:app",
     {"version", "name", "shell_version", "identifier", "bundle_type", "default_window_icon",
      "data_store_ids"},
     {"show", "hide", "set_theme", "remove_data_store", "set_dock_visibility"}},
    {"core:event", {"listen", "unlisten", "emit", "emit_to"}, {}},
    {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}, {"save_to_path"}},
    {"core:menu",
     {"new",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "get",
      "popup",
      "create_default",
      "set_as_app_menu",
      "set_as_window_menu",
      "text",
      "set_text",
      "is_enabled",
      "set_enabled",
      "set_accelerator",
      "set_as_windows_menu",
      "set_as_help_menu",
      "is_checked",
      "set_checked",
      "set_icon"},
     {}},
    {"core:path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"},
     {}},
    {"core:resources", {"close"}, {}},
    {"core:tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_icon_as_template", "set_show_menu_on_left_click", "rect"},
     {"set_temp_dir_path"}},
    {"core:webview",
     {"list_webviews", "webview_position", "webview_size", "webview_url"},
     {"create_webview", "create_webview_window", "webview_close", "set_webview_size",
      "set_webview_position", "set_webview_focus", "set_webview_zoom",
      "set_webview_background_color", "webview_hide", "webview_show", "reparent", "print",
      "clear_browsing_data", "set_webview_auto_resize"}},
    {"core:window",
     {"list_windows",         "scale_factor",    "inner_position",
      "outer_position",       "inner_size",      "outer_size",
      "is_fullscreen",        "is_minimized",    "is_maximized",
      "is_focused",           "is_decorated",    "is_resizable",
      "is_maximizable",       "is_minimizable",  "is_closable",
      "is_visible",           "is_enabled",      "is_always_on_top",
      "is_on_all_workspaces", "title",           "theme",
      "current_monitor",      "primary_monitor", "monitor_from_point",
      "available_monitors",   "cursor_position"},
     {"create",
      "center",
      "request_user_attention",
      "set_enabled",
      "set_resizable",
      "set_maximizable",
      "set_minimizable",
      "set_closable",
      "set_title",
      "maximize",
      "unmaximize",
      "toggle_maximize",
      "minimize",
      "unminimize",
      "show",
      "hide",
      "close",
      "destroy",
      "set_decorations",
      "set_shadow",
      "set_effects",
      "set_always_on_top",
      "set_always_on_bottom",
      "set_content_protected",
      "set_size",
      "set_min_size",
      "set_max_size",
      "set_size_constraints",
      "set_position",
      "set_fullscreen",
      "set_simple_fullscreen",
      "set_focus",
      "set_focusable",
      "set_icon",
      "set_skip_taskbar",
      "set_cursor_grab",
      "set_cursor_visible",
      "set_cursor_icon",
      "set_cursor_position",
      "set_ignore_cursor_events",
      "start_dragging",
      "start_resize_dragging",
      "set_progress_bar",
      "set_badge_count",
      "set_badge_label",
      "set_overlay_icon",
      "set_title_bar_style",
      "set_theme",
      "set_background_color",
      "set_visible_on_all_workspaces"}},
}};

// The opener gets the same allow and deny records as the core components, plus the URL rule record
// added by shell_permission_manifests. open_path has records but is left out of the default set.
const ComponentCommands kOpener = {"opener", {"open_url", "reveal_item_in_dir"}, {"open_path"}};

// The URL rules that the opener's default set adds to its global scope.
std::vector<nlohmann::json> default_url_rules() {
  std::vector<nlohmann::json> rules;
  for (std::string_view url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    rules.push_back({{"url", url}});
  }
  return rules;
}

// "set_title" -> "set-title".
std::string identifier_form(std::string_view command) {
  // Only underscores change; every other character, case included, is kept.
  std::string text(command);
  std::ranges::replace(text, '_', '-');
  return text;
}

void add_record(PermissionManifest& manifest, PermissionRecord record) {
  std::string identifier = record.identifier;
  // emplace leaves the map untouched when the identifier is already present, so without the throw
  // the second record would simply be dropped.
  if (!manifest.permissions.emplace(identifier, std::move(record)).second) {
    throw std::logic_error(fmt::format("permission {} is declared twice", identifier));
  }
}

// One allow record and one deny record per offered command; the default set
// names the allow records of the granted ones.
PermissionManifest component_manifest(const ComponentCommands& component) {
  // The default set is created first, even when granted is empty, because both callers append to
  // it through the optional.
  PermissionManifest manifest;
  manifest.default_set = PermissionSetRecord{"default", "", {}};
  auto add_command = [&](std::string_view command, bool granted) {
    PermissionRecord allow;
    allow.identifier = "allow-" + identifier_form(command);
    allow.allowed_commands = {std::string(command)};
    PermissionRecord deny;
    deny.identifier = "deny-" + identifier_form(command);
    deny.denied_commands = {std::string(command)};
    // The identifier is read here because allow is moved into the table on the next line.
    if (granted) manifest.default_set->members.push_back(allow.identifier);
    add_record(manifest, std::move(allow));
    add_record(manifest, std::move(deny));
  };
  // Granted commands come first, so the default set lists them in the order of granted.
  for (std::string_view command : component.granted) add_command(command, true);
  for (std::string_view command : component.other) add_command(command, false);
  return manifest;
}

}  // namespace

ManifestTable shell_permission_manifests() {
  // Each component's manifest is stored under its own key. The "core" manifest has no permissions,
  // only a default set naming "core:app:default", "core:event:default" and so on. By the
  // component-key rule, each of these names the "default" set of that component's manifest.
  ManifestTable manifests;
  PermissionManifest core;
  core.default_set = PermissionSetRecord{"default", "", {}};
  for (const ComponentCommands& component : kCoreComponents) {
    manifests.emplace(component.key, component_manifest(component));
    core.default_set->members.push_back(std::string(component.key) + ":default");
  }
  // Inserted after the loop so that its default set already holds all nine members.
  manifests.emplace("core", std::move(core));

  PermissionManifest opener = component_manifest(kOpener);
  PermissionRecord default_urls;
  default_urls.identifier = "allow-default-urls";
  default_urls.scope_allow = default_url_rules();
  // The opener's default set ends up as allow-open-url, allow-reveal-item-in-dir, then
  // allow-default-urls. That last record adds the four URL rules to the scope and allows no
  // command.
  opener.default_set->members.push_back(default_urls.identifier);
  add_record(opener, std::move(default_urls));
  manifests.emplace(kOpener.key, std::move(opener));
  return manifests;
}

}  // namespace ambrook

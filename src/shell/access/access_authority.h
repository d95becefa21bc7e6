#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access/allowed_command_entry.h"
#include "shell/access/permission_manifest.h"

namespace ambrook {

// Scope entries of a component or of a command: JSON values in declaration order.
struct ComponentScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// Command key ("plugin:<component>|<command>", compared exactly) to its entries.
using CommandEntryTable = std::map<std::string, std::vector<AllowedCommandEntry>, std::less<>>;

// The resolved rules of the program's windows.
struct WindowCapability {
  CommandEntryTable allowed_commands;
  CommandEntryTable denied_commands;
  std::map<std::uint64_t, ComponentScope> command_scopes;
  std::map<std::string, ComponentScope, std::less<>> global_scopes;  // by component name
  // Whether the program declares rules for its own commands; when it does not,
  // they need no entry and only the origin decides.
  bool own_command_rules = false;
};

// Where the calling page comes from.
struct PageOrigin {
  bool local = true;  // the program's own page
  std::string url;    // the page's address, read when !local
};

// What the access check decided for one call.
struct AccessDecision {
  enum class Route {
    kRefused,  // refuse with "Command {} not allowed by ACL"
    kPlugin,   // hand to the plugin `plugin` with `entries`
    kHandler,  // hand to the program's command handler
  };
  Route route = Route::kRefused;
  std::string plugin;   // the text between "plugin:" and the first "|"
  std::string command;  // the text after that "|"
  std::vector<AllowedCommandEntry> entries;
};

// The command access rules that the shell consults on every page call: the
// tables resolved from the manifests, fixed once built, so any thread may ask.
class AccessAuthority {
 public:
  AccessAuthority() = default;  // no rules: every built-in call is refused
  explicit AccessAuthority(WindowCapability capability);

  // The check of one page call with the key as sent.
  AccessDecision check_command_access(std::string_view key, std::string_view window_label,
                                      std::string_view webview_label,
                                      const PageOrigin& origin) const;

  // The entries of the key that match the caller; none when the key is denied,
  // unknown, or no entry matches.
  std::optional<std::vector<AllowedCommandEntry>> find_allowed_entries(
      std::string_view key, std::string_view window_label, std::string_view webview_label,
      const PageOrigin& origin) const;

  std::optional<ComponentScope> global_scope(std::string_view component) const;
  std::optional<ComponentScope> command_scope(std::uint64_t scope_key) const;

 private:
  WindowCapability capability_;
};

// The grant of one window: the permissions (sets or records, named
// "component-key:identifier") and the label patterns that get them.
struct AccessGrant {
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  std::vector<std::string> permissions;
};

// Resolves a grant into the tables: every set is expanded through the
// manifests, each record reached once. Fails with the first reference that no
// manifest holds.
std::expected<WindowCapability, std::string> resolve_access_grant(const ManifestTable& manifests,
                                                                  const AccessGrant& grant);

// The program's grant: the window "main" gets the default sets of "core" and "opener".
AccessGrant program_access_grant();

// Builds the rules of the program's grant over the shell's manifests. Called
// once while the application context is built; the data is the program's own,
// so a failed resolution is a fault of the program and throws std::logic_error.
std::unique_ptr<AccessAuthority> build_access_authority();

}  // namespace ambrook

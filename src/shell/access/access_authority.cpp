/*
 * Decides whether a page call may run and where it goes, reading a WindowCapability that is fixed
 * at construction. A key without the "plugin:" prefix is one of the program's own commands and is
 * routed to the handler. A plugin key needs at least one matching allowed entry from
 * find_allowed_entries. Its decision then carries the component, the command and those entries.
 * The scope lookups return copies of table values. build_access_authority resolves the program's
 * own grant into an authority.
 */
#include "shell/access/access_authority.h"

#include <algorithm>
#include <stdexcept>

#include "shell/access/wildcard.h"

namespace ambrook {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::ranges::any_of(
      patterns, [&](const std::string& pattern) { return wildcard_match(pattern, text); });
}

// A local entry matches only local pages. A remote entry matches only a non-local page whose url
// fits its pattern.
bool context_matches(const ExecutionContext& context, const PageOrigin& origin) {
  if (context.local) return origin.local;
  return !origin.local && wildcard_match(context.remote_url_pattern, origin.url);
}

}  // namespace

AccessAuthority::AccessAuthority(WindowCapability capability)
    : capability_(std::move(capability)) {}

std::optional<std::vector<AllowedCommandEntry>> AccessAuthority::find_allowed_entries(
    std::string_view key, std::string_view window_label, std::string_view webview_label,
    const PageOrigin& origin) const {
  // Denial wins: a key listed in the denied table is refused even when it also has allowed
  // entries.
  if (capability_.denied_commands.contains(key)) return std::nullopt;
  auto allowed = capability_.allowed_commands.find(key);
  if (allowed == capability_.allowed_commands.end()) return std::nullopt;
  std::vector<AllowedCommandEntry> matching;
  for (const AllowedCommandEntry& entry : allowed->second) {
    if (!context_matches(entry.context, origin)) continue;
    // Either label list may match. An entry whose two pattern lists are both empty matches no
    // caller.
    if (any_matches(entry.webview_patterns, webview_label) ||
        any_matches(entry.window_patterns, window_label)) {
      matching.push_back(entry);
    }
  }
  // An empty match is reported as none, so callers treat it the same as a denied or unknown key.
  if (matching.empty()) return std::nullopt;
  return matching;
}

AccessDecision AccessAuthority::check_command_access(std::string_view key,
                                                     std::string_view window_label,
                                                     std::string_view webview_label,
                                                     const PageOrigin& origin) const {
  AccessDecision decision;
  if (!key.starts_with(kPluginPrefix)) {
    // The program's own commands: without rules of their own only the origin decides.
    bool allowed = capability_.own_command_rules
                       ? find_allowed_entries(key, window_label, webview_label, origin).has_value()
                       : origin.local;
    // Own commands get a route only; plugin, command and entries stay empty.
    if (allowed) decision.route = AccessDecision::Route::kHandler;
    return decision;
  }
  auto entries = find_allowed_entries(key, window_label, webview_label, origin);
  if (!entries) return decision;
  // For "plugin:opener|open_url", plugin is "opener" and command is "open_url". For
  // "plugin:opener", with no bar, substr takes the whole rest as plugin and command stays empty.
  std::string_view rest = key.substr(kPluginPrefix.size());
  auto bar = rest.find('|');
  decision.route = AccessDecision::Route::kPlugin;
  decision.plugin = rest.substr(0, bar);
  if (bar != std::string_view::npos) decision.command = rest.substr(bar + 1);
  decision.entries = std::move(*entries);
  return decision;
}

std::optional<ComponentScope> AccessAuthority::global_scope(std::string_view component) const {
  auto scope = capability_.global_scopes.find(component);
  if (scope == capability_.global_scopes.end()) return std::nullopt;
  return scope->second;
}

std::optional<ComponentScope> AccessAuthority::command_scope(std::uint64_t scope_key) const {
  auto scope = capability_.command_scopes.find(scope_key);
  if (scope == capability_.command_scopes.end()) return std::nullopt;
  return scope->second;
}

std::unique_ptr<AccessAuthority> build_access_authority() {
  ManifestTable manifests = shell_permission_manifests();
  auto capability = resolve_access_grant(manifests, program_access_grant());
  // The error text names the first reference that failed to resolve.
  if (!capability)
    throw std::logic_error("the access grant does not resolve: " + capability.error());
  return std::make_unique<AccessAuthority>(std::move(*capability));
}

}  // namespace ambrook

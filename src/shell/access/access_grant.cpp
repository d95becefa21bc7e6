// Resolution of a window's grant through the permission manifests.
#include <fmt/format.h>

#include <set>
#include <utility>

#include "shell/access/access_authority.h"

namespace ambrook {
namespace {

constexpr std::string_view kCorePrefix = "core:";

// "core:window" -> "window"; other keys stay as they are.
std::string_view component_name(std::string_view component_key) {
  // Stripping "core:" files core records under keys such as "plugin:window|..." and under the
  // global scope named "window".
  if (component_key.starts_with(kCorePrefix)) component_key.remove_prefix(kCorePrefix.size());
  return component_key;
}

// Resolves one grant depth-first, filling capability_ as records are reached. It is built per
// grant, and take() is called once, after every reach.
class GrantResolver {
 public:
  GrantResolver(const ManifestTable& manifests, const AccessGrant& grant)
      : manifests_(manifests), grant_(grant) {}

  // Reaches the set or record `identifier` of the component `component_key`.
  std::expected<void, std::string> reach(std::string_view component_key,
                                         std::string_view identifier) {
    // Each component and identifier pair is recorded before it is looked up. A set that includes
    // itself, directly or through other sets, therefore stops instead of recursing, and a record
    // reached through two sets is applied only once.
    if (!reached_.emplace(component_key, identifier).second) return {};
    auto manifest = manifests_.find(std::string(component_key));
    if (manifest == manifests_.end()) return unknown(component_key, identifier);
    const PermissionManifest& m = manifest->second;
    // The default set is tried first, so its identifier hides any set or record with the same
    // name.
    if (m.default_set && identifier == m.default_set->identifier) {
      return expand(component_key, *m.default_set);
    }
    if (auto set = m.permission_sets.find(std::string(identifier));
        set != m.permission_sets.end()) {
      return expand(component_key, set->second);
    }
    if (auto record = m.permissions.find(std::string(identifier)); record != m.permissions.end()) {
      apply(component_name(component_key), record->second);
      return {};
    }
    return unknown(component_key, identifier);
  }

  WindowCapability take() { return std::move(capability_); }

 private:
  static std::expected<void, std::string> unknown(std::string_view component_key,
                                                  std::string_view identifier) {
    return std::unexpected(fmt::format("unknown permission {}:{}", component_key, identifier));
  }

  std::expected<void, std::string> expand(std::string_view component_key,
                                          const PermissionSetRecord& set) {
    for (const std::string& member : set.members) {
      // Text before the last colon names the component. For "core:window:default" that is
      // component "core:window" and identifier "default". A member with no colon belongs to the
      // set's own component.
      auto colon = member.rfind(':');
      auto reached = colon == std::string::npos ? reach(component_key, member)
                                                : reach(std::string_view(member).substr(0, colon),
                                                        std::string_view(member).substr(colon + 1));
      // Resolution stops at the first failure and leaves capability_ partly filled;
      // resolve_access_grant returns only the error.
      if (!reached) return reached;
    }
    return {};
  }

  void apply(std::string_view component, const PermissionRecord& record) {
    bool has_scope = record.scope_allow || record.scope_deny;
    ComponentScope scope{record.scope_allow.value_or(std::vector<nlohmann::json>{}),
                         record.scope_deny.value_or(std::vector<nlohmann::json>{})};
    bool has_commands = !record.allowed_commands.empty() || !record.denied_commands.empty();
    // A record with a scope but no commands appends its allow and deny values to the component's
    // global scope, in the order records are reached.
    if (has_scope && !has_commands) {
      ComponentScope& global = capability_.global_scopes[std::string(component)];
      global.allow.insert(global.allow.end(), scope.allow.begin(), scope.allow.end());
      global.deny.insert(global.deny.end(), scope.deny.begin(), scope.deny.end());
      return;
    }
    // ExecutionContext defaults to local, so entries built here match only the program's own
    // pages.
    AllowedCommandEntry entry;
    entry.window_patterns = grant_.window_patterns;
    entry.webview_patterns = grant_.webview_patterns;
    if (has_scope) {
      // Scope keys start at 1, and one key is shared by all of the record's entries, allowed and
      // denied.
      entry.scope_key = next_scope_key_++;
      capability_.command_scopes.emplace(*entry.scope_key, std::move(scope));
    }
    auto add = [&](CommandEntryTable& table, const std::string& command) {
      // The key is built in the same form that check_command_access splits at "plugin:" and the
      // first bar.
      table[fmt::format("plugin:{}|{}", component, command)].push_back(entry);
    };
    for (const std::string& command : record.allowed_commands) {
      add(capability_.allowed_commands, command);
    }
    for (const std::string& command : record.denied_commands) {
      add(capability_.denied_commands, command);
    }
  }

  const ManifestTable& manifests_;
  const AccessGrant& grant_;
  std::set<std::pair<std::string, std::string>, std::less<>> reached_;
  WindowCapability capability_;
  std::uint64_t next_scope_key_ = 1;
};

}  // namespace

std::expected<WindowCapability, std::string> resolve_access_grant(const ManifestTable& manifests,
                                                                  const AccessGrant& grant) {
  GrantResolver resolver(manifests, grant);
  for (const std::string& permission : grant.permissions) {
    // The last colon splits the permission, so "core:default" gives component "core" and
    // identifier "default".
    auto colon = permission.rfind(':');
    if (colon == std::string::npos) {
      return std::unexpected(fmt::format("granted permission {} names no component", permission));
    }
    auto reached = resolver.reach(std::string_view(permission).substr(0, colon),
                                  std::string_view(permission).substr(colon + 1));
    if (!reached) return std::unexpected(std::move(reached.error()));
  }
  return resolver.take();
}

AccessGrant program_access_grant() {
  AccessGrant grant;
  // With no webview patterns, the entries match callers only by the window label "main".
  grant.window_patterns = {"main"};
  grant.permissions = {"core:default", "opener:default"};
  return grant;
}

}  // namespace ambrook

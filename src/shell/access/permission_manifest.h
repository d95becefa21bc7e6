#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ambrook {

// A named list of permissions. A member without a colon names a record or set
// of the same manifest; "component:key:identifier" names one of another manifest
// (the text before the last colon is the component key).
struct PermissionSetRecord {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

// One permission: commands it allows or denies, or scope entries it adds.
struct PermissionRecord {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
  std::optional<std::string> description;
  std::optional<unsigned> version;
  std::optional<std::vector<std::string>> platforms;
};

// The permissions that one component of the shell declares.
struct PermissionManifest {
  std::optional<PermissionSetRecord> default_set;
  std::map<std::string, PermissionRecord> permissions;
  std::map<std::string, PermissionSetRecord> permission_sets;
  std::optional<nlohmann::json> global_scope_schema;
};

// Component key ("core", "core:window", "opener", ...) to its manifest.
using ManifestTable = std::map<std::string, PermissionManifest>;

// The manifests of the shell core, its nine components and the URL opener.
ManifestTable shell_permission_manifests();

}  // namespace ambrook

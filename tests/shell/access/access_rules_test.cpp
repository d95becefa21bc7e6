/*
 * Tests the access rules in four parts: the program's own grant resolved against the shell's
 * permission manifests, the wildcard matcher, the expansion of permission sets by
 * resolve_access_grant, and the lookup made by AccessAuthority. Resolution turns an AccessGrant of
 * permission references into a WindowCapability keyed by "plugin:NAME|command". AccessAuthority is
 * then built from that capability and answers whether a given window, webview and page origin may
 * call a key.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/app_context.h"
#include "shell/access/access_authority.h"
#include "shell/access/wildcard.h"

namespace ambrook {
namespace {

TEST(ProgramAccessRules, ResolveToTheGrantOfTheMainWindow) {
  AppContext context = build_app_context();
  ASSERT_NE(context.access_rules, nullptr);
  ManifestTable manifests = shell_permission_manifests();
  auto resolved = resolve_access_grant(manifests, program_access_grant());
  ASSERT_TRUE(resolved.has_value()) << resolved.error();
  const WindowCapability& capability = *resolved;

  // These counts pin the packaged manifests, so adding or removing a manifest, a record or an
  // allowed command changes them and fails the test.
  EXPECT_EQ(manifests.size(), 11u);
  std::size_t records = 0;
  std::size_t offered = 0;
  for (const auto& [key, manifest] : manifests) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(manifest.default_set.has_value());
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_TRUE(manifest.permission_sets.empty());
    records += manifest.permissions.size();
    for (const auto& [identifier, record] : manifest.permissions) {
      EXPECT_EQ(record.identifier, identifier);
      offered += record.allowed_commands.size();
    }
  }
  EXPECT_EQ(records, 325u);
  EXPECT_EQ(offered, 162u);
  const PermissionManifest& opener = manifests.at("opener");
  EXPECT_EQ(opener.permissions.size(), 7u);  // three commands, allow and deny, and the URL rules
  EXPECT_TRUE(opener.permissions.contains("deny-reveal-item-in-dir"));

  std::map<std::string, std::size_t> granted;
  // Each resolved key must hold one entry, for the local page in the window main. key.substr(7,
  // key.find('|') - 7) takes the name between "plugin:" and the bar. For "plugin:opener|open_url"
  // the bar is at 13, so the length is 6 and the name is opener.
  for (const auto& [key, entries] : capability.allowed_commands) {
    SCOPED_TRACE(key);
    ASSERT_EQ(entries.size(), 1u);
    const AllowedCommandEntry& entry = entries.front();
    EXPECT_TRUE(entry.context.local);
    EXPECT_EQ(entry.window_patterns, std::vector<std::string>{"main"});
    EXPECT_TRUE(entry.webview_patterns.empty());
    EXPECT_FALSE(entry.scope_key.has_value());
    ASSERT_TRUE(key.starts_with("plugin:"));
    ++granted[key.substr(7, key.find('|') - 7)];
  }
  EXPECT_EQ(capability.allowed_commands.size(), 90u);
  // The per-name counts add up to 90, the number of keys checked above.
  std::map<std::string, std::size_t> expected = {
      {"app", 7},       {"event", 4}, {"image", 5},   {"menu", 22},   {"path", 8},
      {"resources", 1}, {"tray", 11}, {"webview", 4}, {"window", 26}, {"opener", 2}};
  EXPECT_EQ(granted, expected);
  EXPECT_TRUE(capability.allowed_commands.contains("plugin:opener|open_url"));
  EXPECT_TRUE(capability.allowed_commands.contains("plugin:opener|reveal_item_in_dir"));

  EXPECT_TRUE(capability.denied_commands.empty());
  EXPECT_TRUE(capability.command_scopes.empty());
  EXPECT_FALSE(capability.own_command_rules);
  // Only the opener has a global scope, which applies to all its commands. Its allowed URL
  // patterns are mailto, tel, http and https.
  ASSERT_EQ(capability.global_scopes.size(), 1u);
  const ComponentScope& urls = capability.global_scopes.at("opener");
  std::vector<nlohmann::json> rules = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(urls.allow, rules);
  EXPECT_TRUE(urls.deny.empty());
}

TEST(Wildcard, MatchesTheWholeTextCaseSensitively) {
  struct Case {
    std::string_view pattern, text;
    bool matches;
  };
  // Only '*' is special: it matches any run of characters, including the empty run and '/'. The
  // pattern must cover the whole text, so "a*b*c" fails on "aXbYcZ" because the text does not end
  // in c. Bytes are compared exactly, so case matters.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "xmain", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "a/b/c", true},
      {"mailto:*", "mailto:", true},
      {"https://*", "https://example.org/a?b", true},
      {"https://*", "HTTPS://example.org", false},
      {"https://*", "http://example.org", false},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYcZ", false},
      {"*.org", "a.org.org", true},
      {"**", "x", true},
      {"a*", "b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.pattern << "\" against \"" << c.text << '"');
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.matches);
  }
}

// A small set of manifests: a core whose default names a component's default,
// a set that names itself through the other, a deny record and a scoped command.
ManifestTable small_manifests() {
  auto record = [](std::string id, std::vector<std::string> allow, std::vector<std::string> deny) {
    PermissionRecord r;
    r.identifier = std::move(id);
    r.allowed_commands = std::move(allow);
    r.denied_commands = std::move(deny);
    return r;
  };
  PermissionManifest core;
  core.default_set = PermissionSetRecord{"default", "", {"core:widget:default"}};
  PermissionManifest widget;
  widget.default_set = PermissionSetRecord{"default", "", {"allow-read", "more"}};
  // core's default names core:widget:default, whose set "more" names "default" again. The sets
  // form a cycle that resolution has to visit once rather than loop on.
  widget.permission_sets["more"] = {"more", "", {"default", "deny-write", "allow-scoped"}};
  widget.permissions["allow-read"] = record("allow-read", {"read"}, {});
  widget.permissions["allow-write"] = record("allow-write", {"write"}, {});
  widget.permissions["deny-write"] = record("deny-write", {}, {"write"});
  PermissionRecord scoped = record("allow-scoped", {"scoped"}, {});
  // Gives allow-scoped a scope, so resolution must store that scope in command_scopes under the
  // key held by the scoped command's entry.
  scoped.scope_allow = std::vector<nlohmann::json>{"a"};
  widget.permissions["allow-scoped"] = scoped;
  return {{"core", core}, {"core:widget", widget}};
}

TEST(AccessGrant, ExpandsSetsAcrossManifestsOnce) {
  AccessGrant grant;
  grant.window_patterns = {"w*"};
  grant.permissions = {"core:default", "core:widget:allow-write"};
  auto capability = resolve_access_grant(small_manifests(), grant);
  ASSERT_TRUE(capability) << capability.error();
  // core:default reaches allow-read, deny-write and allow-scoped, and the grant adds allow-write.
  // That makes three allowed commands, with read present once despite the cycle, and write is also
  // denied.
  EXPECT_EQ(capability->allowed_commands.size(), 3u);
  EXPECT_EQ(capability->allowed_commands.at("plugin:widget|read").size(), 1u);
  EXPECT_TRUE(capability->denied_commands.contains("plugin:widget|write"));
  const auto& scoped = capability->allowed_commands.at("plugin:widget|scoped");
  ASSERT_TRUE(scoped.front().scope_key.has_value());
  EXPECT_EQ(capability->command_scopes.at(*scoped.front().scope_key).allow,
            std::vector<nlohmann::json>{"a"});
  EXPECT_TRUE(capability->global_scopes.empty());

  AccessAuthority rules(std::move(*capability));
  PageOrigin local;
  EXPECT_TRUE(rules.find_allowed_entries("plugin:widget|read", "window", "", local));
  // A denied key stays refused though a reached record allows it.
  EXPECT_FALSE(rules.find_allowed_entries("plugin:widget|write", "window", "", local));
  // The entry's window pattern is w*, which the label "other" does not match.
  EXPECT_FALSE(rules.find_allowed_entries("plugin:widget|read", "other", "", local));
  // The entries were resolved for the local context, so a remote origin finds none.
  EXPECT_FALSE(rules.find_allowed_entries("plugin:widget|read", "window", "", {false, "x"}));
}

TEST(AccessGrant, FailsOnAReferenceThatNoManifestHolds) {
  // Three references, each expected to fail the whole resolution: a missing permission in a known
  // manifest, a missing manifest, and a bare name with no manifest prefix.
  for (std::string permission : {"core:widget:allow-nothing", "core:gadget:default", "default"}) {
    SCOPED_TRACE(permission);
    AccessGrant grant;
    grant.permissions = {permission};
    EXPECT_FALSE(resolve_access_grant(small_manifests(), grant).has_value());
  }
}

TEST(AccessAuthority, MatchesRemoteContextsAndWebViewLabels) {
  WindowCapability capability;
  AllowedCommandEntry remote;
  remote.context = {false, "https://app.example/*"};
  remote.window_patterns = {"main"};
  AllowedCommandEntry by_webview;
  by_webview.webview_patterns = {"side"};
  by_webview.window_patterns = {"none"};
  capability.allowed_commands["plugin:x|y"] = {remote, by_webview};
  AccessAuthority rules(capability);

  // Counts the entries granted and treats a refusal as zero.
  auto count = [&](std::string_view window, std::string_view webview, PageOrigin origin) {
    auto entries = rules.find_allowed_entries("plugin:x|y", window, webview, origin);
    return entries ? entries->size() : 0;
  };
  EXPECT_EQ(count("main", "main", {false, "https://app.example/page"}), 1u);
  EXPECT_EQ(count("main", "main", {false, "https://other.example/page"}), 0u);
  // The remote entry needs a remote origin whose URL matches, so the local page gets nothing from
  // it. The window pattern "none" of by_webview does not match main either.
  EXPECT_EQ(count("main", "main", {true, ""}), 0u);
  // A matching webview label is enough, even though the window label "other" matches no window
  // pattern.
  EXPECT_EQ(count("other", "side", {true, ""}), 1u);
}

}  // namespace
}  // namespace ambrook

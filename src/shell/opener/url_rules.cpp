/*
 * Decides from the JSON rules of the given scopes whether the opener may open a URL. A rule
 * matches on its "url" pattern and on naming the same program as the call, or none. url_allowed
 * refuses on any matching deny rule in any scope, and otherwise needs a matching allow rule in
 * some scope.
 */
#include "shell/opener/url_rules.h"

#include <fmt/format.h>

#include <algorithm>

#include "shell/access/wildcard.h"

namespace ambrook {
namespace {

bool rule_matches(const nlohmann::json& rule, std::string_view url,
                  const std::optional<std::string>& program) {
  if (!rule.is_object()) return false;
  auto pattern = rule.find("url");
  if (pattern == rule.end() || !pattern->is_string()) return false;
  if (!wildcard_match(pattern->get_ref<const std::string&>(), url)) return false;
  auto with = rule.find("with");
  // A missing or null "with" matches only calls that name no program. A call naming "x" needs
  // "with": "x".
  if (with == rule.end() || with->is_null()) return !program.has_value();
  return with->is_string() && program == with->get_ref<const std::string&>();
}

bool any_rule_matches(const std::vector<nlohmann::json>& rules, std::string_view url,
                      const std::optional<std::string>& program) {
  return std::ranges::any_of(
      rules, [&](const nlohmann::json& rule) { return rule_matches(rule, url, program); });
}

}  // namespace

bool url_allowed(std::span<const ComponentScope> scopes, std::string_view url,
                 const std::optional<std::string>& program) {
  auto denies = [&](const ComponentScope& scope) {
    return any_rule_matches(scope.deny, url, program);
  };
  auto allows = [&](const ComponentScope& scope) {
    return any_rule_matches(scope.allow, url, program);
  };
  // With no scopes, or none that allow, the URL is refused.
  return !std::ranges::any_of(scopes, denies) && std::ranges::any_of(scopes, allows);
}

std::string url_refusal_text(std::string_view url, const std::optional<std::string>& program) {
  return fmt::format("Not allowed to open url {}{}", url,
                     program ? fmt::format(" with {}", *program) : std::string());
}

}  // namespace ambrook

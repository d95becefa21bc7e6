#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/access/access_authority.h"

namespace ambrook {

// Whether the opener may open the URL, with the named program or (none) the
// default one. A rule is an object {"url": pattern, "with": optional program};
// it matches when its pattern matches the whole URL and it names the same
// program as the call, or no program when the call names none. A matching deny
// rule of any scope refuses; otherwise a matching allow rule admits. Entries
// that are not such objects match nothing.
bool url_allowed(std::span<const ComponentScope> scopes, std::string_view url,
                 const std::optional<std::string>& program);

// "Not allowed to open url {url}", with " with {program}" when one was named.
std::string url_refusal_text(std::string_view url, const std::optional<std::string>& program);

}  // namespace ambrook

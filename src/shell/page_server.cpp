/*
 * Serves the embedded page files. The returned closure keeps the table pointer and the policy, and
 * answers each request through serve_page_file under kPageOrigin, passing no policy when the
 * string is empty.
 */
#include "shell/page_server.h"

#include <optional>

#include "shell/assets/serve_page_file.h"
#include "shell/page_origin.h"

namespace ambrook {

PageServer embedded_page_server(const AssetTable* page_files, std::string content_security_policy) {
  return [page_files, policy = std::move(content_security_policy)](std::string_view url) {
    PageResponse page = serve_page_file(
        *page_files, kPageOrigin,
        policy.empty() ? std::nullopt : std::optional<std::string_view>(policy), url);
    return SchemeResponse{page.status, std::move(page.headers), std::move(page.body)};
  };
}

}  // namespace ambrook

/*
 * Serves page files from the app context through serve_page_file; the server captures the context
 * by reference.
 */
#include "shell/gtk/embedded_pages.h"

#include "shell/assets/serve_page_file.h"
#include "shell/page_origin.h"

namespace ambrook::gtk {

PageServer embedded_page_server(const AppContext& context) {
  return [&context](std::string_view url) {
    const std::string& policy = context.settings.security.content_security_policy;
    PageResponse page = serve_page_file(
        *context.page_files, kPageOrigin,
        policy.empty() ? std::nullopt : std::optional<std::string_view>(policy), url);
    return SchemeResponse{page.status, std::move(page.headers), std::move(page.body)};
  };
}

}  // namespace ambrook::gtk

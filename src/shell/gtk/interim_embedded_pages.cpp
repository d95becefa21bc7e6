// Stands in for serving the embedded page files until they are part of the
// build: every request gets one plain page with the product name.
#include <fmt/format.h>

#include "shell/gtk/embedded_pages.h"

namespace ambrook::gtk {

PageServer embedded_page_server(const AppContext& context) {
  std::string page = fmt::format(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{0}</title></head>"
      "<body style=\"font-family: sans-serif; background: #16120f; color: #fff3dc\">"
      "<h1>{0}</h1><p>The page files are not embedded in this build.</p></body></html>",
      context.settings.product_name);
  return [body = std::vector<std::uint8_t>(page.begin(), page.end())](std::string_view) {
    return SchemeResponse{200, {{"Content-Type", "text/html"}}, body};
  };
}

}  // namespace ambrook::gtk

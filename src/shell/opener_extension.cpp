/*
 * Builds the opener extension: the URL opener plugin, plus the link-click page script when asked.
 */
#include "shell/app_builder.h"
#include "shell/opener/url_opener.h"
#include "shell/script_api.h"

namespace ambrook {

Extension opener_plugin(bool handle_link_clicks) {
  Extension extension;
  extension.plugin = make_url_opener();
  if (handle_link_clicks) extension.page_scripts.emplace_back(link_click_script());
  return extension;
}

}  // namespace ambrook

#include "shell/app_builder.h"
#include "shell/script_api.h"

namespace ambrook {

// The opener's native side (shell/opener/).
std::unique_ptr<Plugin> make_opener_plugin();

Extension opener_plugin(bool handle_link_clicks) {
  Extension extension;
  extension.plugin = make_opener_plugin();
  if (handle_link_clicks) extension.page_scripts.emplace_back(link_click_script());
  return extension;
}

}  // namespace ambrook

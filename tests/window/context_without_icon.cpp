// A test build of the program whose window cannot be created: its window icon
// holds no pixels.
#include "app/app_context.h"

namespace ambrook {

AppContext build_app_context() {
  AppContext context;
  WindowSettings window;
  window.title = "Ambrook Plugins";
  context.settings.windows = {window};
  context.default_window_icon = RgbaImage{32, 32, {}};
  context.access_rules = build_access_authority();
  return context;
}

}  // namespace ambrook

// The Win32 window backend.
#include "shell/backend.h"

#include "shell/win32/app_window.h"
#include "shell/win32/program_web_views.h"

namespace ambrook::backend {

struct Session {
  win32::WebViewMaker& web_views = win32::program_web_views();
};

std::expected<Session*, std::string> open_display() {
  if (auto registered = win32::register_window_class(); !registered)
    return std::unexpected(std::move(registered.error()));
  return new Session;
}

// Each web view answers the page's requests with shell.page_server itself.
void serve_pages(Session&, ShellState&) {}

// The windows show the program's icon from the executable's resources, in the sizes that the
// system asks for; the settings' 32 x 32 image is the same picture.
std::expected<void, std::string> create_window(Session& session, const WindowSettings& settings,
                                               const RgbaImage&, ShellState& shell) {
  auto created = win32::AppWindow::create(settings, shell, session.web_views,
                                          [&shell] { window_closed(shell); });
  if (!created) return std::unexpected(std::move(created.error()));
  window_opened(shell);
  created->release();  // lives until the process ends
  return {};
}

void run_event_loop(Session&) { win32::run_event_loop(); }

}  // namespace ambrook::backend

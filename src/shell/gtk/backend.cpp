// The GTK 3 and WebKitGTK 4.1 window backend.
#include "shell/backend.h"

#include <gtk/gtk.h>

#include "shell/gtk/app_window.h"
#include "shell/gtk/compat.h"
#include "shell/gtk/page_scheme.h"

namespace ambrook::backend {

struct Session {
  // The web views' context, with the page scheme registered on it.
  WebKitWebContext* web_context = nullptr;
};

std::expected<Session*, std::string> open_display() {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  return new Session;
}

void serve_pages(Session& session, ShellState& shell) {
  // The page keeps nothing between runs, so the web view keeps no profile on disk either.
  session.web_context = webkit_web_context_new_ephemeral();
  gtk::register_page_scheme(session.web_context, shell.page_server);
}

std::expected<void, std::string> create_window(Session& session, const WindowSettings& settings,
                                               const RgbaImage& icon, ShellState& shell) {
  auto created = gtk::create_app_window(session.web_context, settings, icon, shell);
  if (!created) return std::unexpected(std::move(created.error()));
  return {};
}

void run_event_loop(Session&) { gtk_main(); }

}  // namespace ambrook::backend

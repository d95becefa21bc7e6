#pragma once

// The window backend: the platform's windows and web views behind the shell.
// One implementation per backend (shell/gtk/ here). run_app calls these on
// the main thread, in this order.

#include <expected>
#include <string>

#include "shell/shell_settings.h"
#include "shell/shell_state.h"

namespace ambrook::backend {

// The backend's own state for the run; kept until the process ends.
struct Session;

// Opens the display. Fails with the cause's text ("cannot open the display").
std::expected<Session*, std::string> open_display();

// Sets up what every window shares; the page scheme is answered by
// shell.page_server from then on.
void serve_pages(Session& session, ShellState& shell);

// Creates the window with its web view, the shell's page scripts and script
// bridge, counted with window_opened and window_closed; starts loading the
// settings' url from the page files. Fails with the cause's text.
std::expected<void, std::string> create_window(Session& session, const WindowSettings& settings,
                                               const RgbaImage& icon, ShellState& shell);

// Runs the window event loop until it is quit.
void run_event_loop(Session& session);

}  // namespace ambrook::backend

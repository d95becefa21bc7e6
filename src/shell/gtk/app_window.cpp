/*
 * Builds the shell's GTK window. The icon is checked and turned into a pixbuf first. Then come a
 * content manager holding the page scripts, the web view, its script bridge and its new-window
 * handling, and only after that the top-level window with its settings. The window is counted as
 * open, and its destroy signal counts it closed through the ShellState, which must outlive it.
 * Loading starts before the window is shown.
 */
#include "shell/gtk/app_window.h"

#include <fmt/format.h>

#include "shell/gtk/compat.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/new_windows.h"
#include "shell/gtk/script_bridge.h"
#include "shell/page_origin.h"

namespace ambrook::gtk {
namespace {

// Truncates toward zero, so 799.9 becomes 799.
int pixels(double size) { return static_cast<int>(size); }

std::expected<GObjectPtr<GdkPixbuf>, std::string> pixbuf_of(const RgbaImage& image) {
  // Rows are tightly packed RGBA. A 32 x 32 icon needs 32*32*4 = 4096 bytes, and any other size or
  // a zero side is refused before GLib is called.
  std::size_t expected_size = std::size_t{image.width} * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.pixels.size() != expected_size)
    return std::unexpected(
        fmt::format("the window icon is not a {} x {} RGBA image", image.width, image.height));
  // g_bytes_new copies the pixels, and the pixbuf keeps its own reference to the bytes, so
  // releasing ours at return is fine.
  BytesPtr bytes(g_bytes_new(image.pixels.data(), image.pixels.size()));
  // The row stride is width * 4, with alpha on and 8 bits per sample, which matches the size check
  // above.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
      static_cast<int>(image.height), static_cast<int>(image.width * 4)));
  if (!pixbuf) return std::unexpected("the window icon cannot be made into an image");
  return pixbuf;
}

void apply_size(GtkWindow* window, const WindowSettings& settings) {
  gtk_window_set_default_size(window, pixels(settings.width), pixels(settings.height));
  GdkGeometry geometry{};
  int hints = 0;
  // A min or max hint is set when either side is given. A missing side falls back to 0 for the
  // minimum and to G_MAXINT for the maximum, so max_width 800 alone leaves the height unbounded.
  if (settings.min_width || settings.min_height) {
    geometry.min_width = pixels(settings.min_width.value_or(0));
    geometry.min_height = pixels(settings.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (settings.max_width || settings.max_height) {
    geometry.max_width = pixels(settings.max_width.value_or(G_MAXINT));
    geometry.max_height = pixels(settings.max_height.value_or(G_MAXINT));
    hints |= GDK_HINT_MAX_SIZE;
  }
  // With no size limits set, the geometry hints are left untouched.
  if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(hints));
  gtk_window_set_resizable(window, settings.resizable);
}

void apply_settings(GtkWindow* window, const WindowSettings& settings) {
  gtk_window_set_title(window, settings.title.c_str());
  apply_size(window, settings);
  // The position is set before any move. A move needs both x and y, so a single coordinate is
  // ignored.
  gtk_window_set_position(window, settings.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  if (settings.x && settings.y) gtk_window_move(window, pixels(*settings.x), pixels(*settings.y));
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_accept_focus(window, settings.focusable);
  gtk_window_set_focus_on_map(window, settings.focus);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_keep_below(window, settings.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
  // Maximize and fullscreen come after every other setting, and both may apply.
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
}

void add_page_scripts(WebKitUserContentManager* manager, const std::vector<std::string>& scripts) {
  for (const std::string& source : scripts) {
    // Each script runs in the top frame only, at document start, with no allow or block lists, so
    // every page loaded there gets it.
    UserScriptPtr script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
  }
}

// The data pointer is the ShellState that was passed when the signal was connected.
void on_destroy(GtkWidget*, gpointer data) { window_closed(*static_cast<ShellState*>(data)); }

}  // namespace

std::expected<AppWindow, std::string> create_app_window(WebKitWebContext* web_context,
                                                        const WindowSettings& settings,
                                                        const RgbaImage& icon, ShellState& shell) {
  // The icon is checked before anything is built, so a bad icon leaves no window behind.
  auto pixbuf = pixbuf_of(icon);
  if (!pixbuf) return std::unexpected(std::move(pixbuf.error()));

  // Scripts are added before the view exists. Our reference ends at return, and the web view,
  // created with this manager, keeps it alive.
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  add_page_scripts(manager.get(), shell.page_scripts);
  WebKitWebView* web_view = new_web_view(web_context, manager.get());
  if (!web_view) return std::unexpected("the web view cannot be created");
  // The bridge and the new-window handling are attached before the first load.
  connect_script_bridge(manager.get(), web_view, settings.label, shell);
  open_new_windows_of(web_view);

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_settings(window, settings);
  gtk_window_set_icon(window, pixbuf->get());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
  // The window is counted before its destroy handler is connected, so each close has a matching
  // open.
  window_opened(shell);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &shell);

  // The address comes from page_url. The load starts whether or not the window will be shown.
  webkit_web_view_load_uri(web_view, page_url(settings.url).c_str());
  if (settings.visible) {
    gtk_widget_show_all(GTK_WIDGET(window));
    // The window is presented only when both visible and focus are on.
    if (settings.focus) gtk_window_present(window);
  }
  return AppWindow{window, web_view};
}

}  // namespace ambrook::gtk

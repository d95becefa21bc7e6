// libbench-paint-hook.so, preloaded into a WebKitGTK program by the benchmark:
// it tells when the program's page is on the screen without changing what the
// program does. It wraps webkit_web_view_load_uri: the wrapped call runs as it
// is, and the hook watches that web view. When the window is first mapped and
// when the first frame after the page's load has been painted, it writes one
// line to file descriptor 3, if the benchmark opened one:
//   mapped NANOSECONDS
//   painted NANOSECONDS
// NANOSECONDS on CLOCK_MONOTONIC. Processes that load no page write nothing.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kReportFd = 3;

void report(const char* what) {
  if (::fcntl(kReportFd, F_GETFD) < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[64];
  int length = std::snprintf(line, sizeof line, "%s %lld\n", what,
                             static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  if (length > 0) (void)!::write(kReportFd, line, static_cast<std::size_t>(length));
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer) {
  static bool reported = false;
  if (!reported) report("mapped");
  reported = true;
  return FALSE;
}

void on_after_paint(GdkFrameClock* clock, gpointer) {
  report("painted");
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(on_after_paint), nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view));
  if (clock == nullptr) return;
  g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), nullptr);
  // The next frame is the one that shows the loaded page.
  gtk_widget_queue_draw(GTK_WIDGET(view));
}

void on_hierarchy_changed(GtkWidget* view, GtkWidget*, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(view);
  if (gtk_widget_is_toplevel(top)) g_signal_connect(top, "map-event", G_CALLBACK(on_map), nullptr);
}

}  // namespace

extern "C" void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  using LoadUri = void (*)(WebKitWebView*, const gchar*);
  static auto real = reinterpret_cast<LoadUri>(dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
  static bool watching = false;
  if (!watching) {
    watching = true;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (gtk_widget_is_toplevel(top)) {
      g_signal_connect(top, "map-event", G_CALLBACK(on_map), nullptr);
    } else {
      g_signal_connect(view, "hierarchy-changed", G_CALLBACK(on_hierarchy_changed), nullptr);
    }
  }
  real(view, uri);
}

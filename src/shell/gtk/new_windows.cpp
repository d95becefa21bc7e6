#include "shell/gtk/new_windows.h"

#include <gtk/gtk.h>

#include "shell/gtk/compat.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/page_origin.h"

namespace ambrook::gtk {
namespace {

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

void on_title_changed(WebKitWebView* web_view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(web_view);
  if (!title || !*title) title = webkit_web_view_get_uri(web_view);
  gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

// The page's request is refused and the address loaded afresh: a web view
// related to the page's (the form WebKit asks for) would share its content
// manager, and with it the shell's page scripts and its script bridge. So the
// opened page has no handle on its opener either.
GtkWidget* on_create(WebKitWebView* web_view, WebKitNavigationAction* action, gpointer) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri || !is_web_url(uri)) return nullptr;

  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  WebKitWebView* opened = new_web_view(webkit_web_view_get_context(web_view), manager.get());
  if (!opened) return nullptr;
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, uri);
  gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
  gtk_window_set_resizable(window, TRUE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(opened));  // the window owns the view
  g_signal_connect(opened, "notify::title", G_CALLBACK(on_title_changed), window);
  g_signal_connect(opened, "create", G_CALLBACK(on_create), nullptr);
  webkit_web_view_load_uri(opened, uri);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);
  return nullptr;
}

}  // namespace

void open_new_windows_of(WebKitWebView* web_view) {
  // The page opens a window once a call it awaited has failed, after the click.
  webkit_settings_set_javascript_can_open_windows_automatically(
      webkit_web_view_get_settings(web_view), TRUE);
  g_signal_connect(web_view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace ambrook::gtk

// bench-bare-page: the least a WebKitGTK program does to show the program's
// page. One 800 x 1000 window with one web view on an ephemeral web context,
// the page files served from the program's own asset table under the
// program's scheme and policy, and nothing else: no script API, no access
// rules, no icon, no settings.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_context.h"
#include "shell/assets/asset_table.h"
#include "shell/gtk/page_scheme.h"
#include "shell/page_server.h"
#include "shell/page_origin.h"

int main() {
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  static const ambrook::PageServer server = ambrook::embedded_page_server(
      &ambrook::embedded_page_files(), std::string(ambrook::kContentSecurityPolicy));
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  ambrook::gtk::register_page_scheme(context, server);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 1000);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ambrook::page_url("index.html").c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

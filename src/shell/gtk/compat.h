#pragma once

// The GTK and WebKitGTK calls whose form depends on the library version.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "The window shell needs WebKitGTK 2.40 or later (script messages with reply)"
#endif

namespace ambrook::gtk {

// A web view of the web context that uses the content manager.
inline WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* manager) {
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "user-content-manager", manager, nullptr));
}

// Registers the channel whose messages the page sends with postMessage and
// whose replies settle the promise that postMessage returned.
inline bool register_reply_channel(WebKitUserContentManager* manager, const char* name) {
  return webkit_user_content_manager_register_script_message_handler_with_reply(manager, name,
                                                                                nullptr);
}

}  // namespace ambrook::gtk

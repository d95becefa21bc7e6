/*
 * Connects a web view's page calls to the shell and carries each answer back to the page.
 * connect_script_bridge hooks on_page_call to the handler's signal with a heap Bridge.
 * on_page_call reads the message's string fields, wraps the WebKit reply in a PendingPageReply
 * whose deliver callback comes from deliver_on_main_thread, and hands both to take_page_call. A
 * settled call's envelope rides in a Delivery to deliver, which returns it to the page's reply as
 * a string.
 */
#include "shell/gtk/script_bridge.h"

#include <fmt/format.h>

#include <memory>
#include <optional>

#include "shell/gtk/compat.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/page_bridge.h"
#include "shell/page_call.h"

namespace ambrook::gtk {
namespace {

struct Bridge {
  WebKitWebView* web_view;
  std::string window_label;
  ShellState* shell;
};

// One answer on its way to the page's promise.
struct Delivery {
  ScriptReplyPtr reply;
  GObjectPtr<JSCContext> context;
  std::string envelope;
};

gboolean deliver(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  GObjectPtr<JSCValue> value(
      jsc_value_new_string(delivery->context.get(), delivery->envelope.c_str()));
  webkit_script_message_reply_return_value(delivery->reply.get(), value.get());
  return G_SOURCE_REMOVE;
}

void discard(gpointer data) { delete static_cast<Delivery*>(data); }

// Hands the envelope to the page on the main thread, whatever thread settles the call.
PendingPageReply::Deliver deliver_on_main_thread(WebKitScriptMessageReply* reply,
                                                 JSCContext* context) {
  // Takes its own references on the reply and the context, so both outlive the signal handler
  // until deliver runs.
  auto delivery = std::make_unique<Delivery>(
      Delivery{ScriptReplyPtr(webkit_script_message_reply_ref(reply)),
               GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(context))),
               {}});
  return [delivery = std::move(delivery)](std::string envelope) mutable {
    delivery->envelope = std::move(envelope);
    // GLib owns the Delivery from here, and discard deletes it after deliver has run. If the
    // lambda is never called, the unique_ptr frees it and drops both references.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver, delivery.release(), discard);
  };
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  CharsPtr text(jsc_value_to_string(value.get()));
  return std::string(text.get());
}

gboolean on_page_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                      gpointer data) noexcept {
  const auto& bridge = *static_cast<const Bridge*>(data);
  try {
    PageMessage fields;
    if (jsc_value_is_object(message)) fields.command = string_property(message, "command");
    // Built before the payload is read, so an exception after this point unwinds it and its
    // destructor rejects the call. A message that is not an object gets the command "" and is
    // rejected by take_page_call.
    PendingPageReply pending(fields.command.value_or(""),
                             deliver_on_main_thread(reply, jsc_value_get_context(message)));
    if (fields.command) {
      fields.bytes = string_property(message, "bytes");
      if (!fields.bytes) fields.json = string_property(message, "json");
    }
    const char* uri = webkit_web_view_get_uri(bridge.web_view);
    take_page_call(std::move(pending), std::move(fields),
                   call_origin(bridge.window_label, uri ? uri : ""), *bridge.shell);
  } catch (...) {
    // The call's reply, wherever it went, rejects the call when it is dropped.
  }
  return TRUE;
}

}  // namespace

void connect_script_bridge(WebKitUserContentManager* manager, WebKitWebView* web_view,
                           std::string window_label, ShellState& shell) {
  // Deleted by the closure's destroy notify below, so it lives until the handler is disconnected.
  auto* bridge = new Bridge{web_view, std::move(window_label), &shell};
  register_reply_channel(manager, kBridgeHandlerName);
  std::string signal = fmt::format("script-message-with-reply-received::{}", kBridgeHandlerName);
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_page_call), bridge,
      [](gpointer data, GClosure*) { delete static_cast<Bridge*>(data); }, GConnectFlags{});
}

}  // namespace ambrook::gtk

#include "shell/gtk/script_bridge.h"

#include <fmt/format.h>

#include <exception>
#include <memory>

#include "shell/gtk/compat.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/page_bridge.h"
#include "shell/page_origin.h"

namespace ambrook::gtk {
namespace {

struct Bridge {
  WebKitWebView* web_view;
  std::string window_label;
  ShellState* shell;
};

// The page's side of one pending call. Whatever thread settles it, the answer
// reaches the page on the main thread. A reply dropped without an answer
// rejects the call rather than leave the page waiting.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::string command)
      : target_(new Target{webkit_script_message_reply_ref(reply),
                           JSC_CONTEXT(g_object_ref(context)),
                           std::move(command),
                           {}}) {}
  PendingReply(PendingReply&&) noexcept = default;
  PendingReply& operator=(PendingReply&&) noexcept = default;
  ~PendingReply() {
    if (target_) {
      std::string command = target_->command;
      settle(std::unexpected(nlohmann::json(fmt::format("Command {} was not answered", command))));
    }
  }

  void settle(const ReplyOutcome& outcome) {
    target_->envelope = reply_envelope(outcome);
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver, target_.release(), discard);
  }

 private:
  struct Target {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::string command;
    std::string envelope;
  };

  static gboolean deliver(gpointer data) {
    auto* target = static_cast<Target*>(data);
    GObjectPtr<JSCValue> value(jsc_value_new_string(target->context, target->envelope.c_str()));
    webkit_script_message_reply_return_value(target->reply, value.get());
    return G_SOURCE_REMOVE;
  }

  static void discard(gpointer data) {
    auto* target = static_cast<Target*>(data);
    webkit_script_message_reply_unref(target->reply);
    g_object_unref(target->context);
    delete target;
  }

  std::unique_ptr<Target> target_;
};

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  char* text = jsc_value_to_string(value.get());
  std::string result(text);
  g_free(text);
  return result;
}

// The payload of a call message: {"bytes": base64 text} or {"json": text}.
std::expected<CommandPayload, std::string> read_payload(JSCValue* message) {
  if (std::optional<std::string> base64 = string_property(message, "bytes")) {
    gsize size = 0;
    guchar* data = g_base64_decode(base64->c_str(), &size);
    RawBytes bytes{std::vector<std::uint8_t>(data, data + size)};
    g_free(data);
    return bytes;
  }
  std::optional<std::string> text = string_property(message, "json");
  if (!text) return std::unexpected("the call carries no arguments");
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded()) return std::unexpected("the arguments are not JSON");
  return json;
}

gboolean on_page_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                      gpointer data) noexcept {
  const auto& bridge = *static_cast<const Bridge*>(data);
  try {
    std::optional<std::string> command =
        jsc_value_is_object(message) ? string_property(message, "command") : std::nullopt;
    PendingReply pending(reply, jsc_value_get_context(message), command.value_or(""));
    if (!command) {
      pending.settle(std::unexpected(unreadable_call_error("the call names no command")));
      return TRUE;
    }
    auto payload = read_payload(message);
    if (!payload) {
      pending.settle(std::unexpected(unreadable_call_error(payload.error())));
      return TRUE;
    }

    const char* uri = webkit_web_view_get_uri(bridge.web_view);
    CallOrigin origin;
    origin.window_label = bridge.window_label;
    origin.webview_label = bridge.window_label;
    origin.url = uri ? uri : "";
    origin.local = is_local_page_url(origin.url);

    CommandCall call;
    call.command = std::move(*command);
    call.payload = std::move(*payload);
    call.reply = CommandReply(
        [pending = std::move(pending)](ReplyOutcome outcome) mutable { pending.settle(outcome); });
    const ShellState& shell = *bridge.shell;
    route_page_call(std::move(call), origin, *shell.access_rules, shell.plugins,
                    shell.command_handler);
  } catch (...) {
    // The call's reply, wherever it went, rejects the call when it is dropped.
  }
  return TRUE;
}

}  // namespace

void connect_script_bridge(WebKitUserContentManager* manager, WebKitWebView* web_view,
                           std::string window_label, ShellState& shell) {
  auto* bridge = new Bridge{web_view, std::move(window_label), &shell};
  register_reply_channel(manager, kBridgeHandlerName);
  std::string signal = fmt::format("script-message-with-reply-received::{}", kBridgeHandlerName);
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_page_call), bridge,
      [](gpointer data, GClosure*) { delete static_cast<Bridge*>(data); }, GConnectFlags{});
}

}  // namespace ambrook::gtk

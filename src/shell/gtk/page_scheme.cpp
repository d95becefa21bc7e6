/*
 * Plugs a PageServer into a WebKit web context. Each request for the page scheme calls the server,
 * and the result becomes a scheme response with its status, headers and body. If the server
 * throws, the request is finished with an error instead. The scheme is also registered as secure
 * and CORS-enabled.
 */
#include "shell/gtk/page_scheme.h"

#include <libsoup/soup.h>

#include <exception>
#include <string>

#include "shell/gtk/gobject_ptr.h"
#include "shell/page_origin.h"

namespace ambrook::gtk {
namespace {

void answer(WebKitURISchemeRequest* request, SchemeResponse page) {
  // The body moves to the heap and GBytes wraps it without copying. The free function deletes the
  // vector when the last reference, held by the stream, goes away.
  auto* body = new std::vector<std::uint8_t>(std::move(page.body));
  BytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));

  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(page.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : page.headers) {
    // Content-Type is set as the response's content type and is also kept among the headers.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& server = *static_cast<const PageServer*>(data);
  try {
    answer(request, server(webkit_uri_scheme_request_get_uri(request)));
  } catch (const std::exception& e) {
    // The exception's text becomes the message of a G_IO_ERROR_FAILED error.
    ErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, e.what()));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const PageServer& server) {
  std::string scheme(kPageScheme);
  // The server's address is passed as user data with no destroy function, so the registration
  // neither copies nor frees it.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request,
                                         const_cast<PageServer*>(&server), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace ambrook::gtk

#include "commands/commands.h"
#include "dispatch/arguments.h"
#include "net/http_client.h"

namespace ambrook {

CommandResult run_fetch_url_text(const CommandPayload& args) {
  constexpr std::string_view kName = "fetch_url_text";
  auto url = take_string_arg(args, kName, "url");
  if (!url) return std::unexpected(url.error());

  HttpClient client = create_http_client();
  // No credentials of its own: only those written into the URL are sent.
  auto response = send_request(http_get(client, std::move(*url)), TEXT_LIMITS);
  if (!response) return std::unexpected("Failed to fetch URL: " + response.error());
  auto text = read_body_text(*response);
  if (!text) return std::unexpected("Failed to read response: " + text.error());
  return nlohmann::json(std::move(*text));
}

}  // namespace ambrook

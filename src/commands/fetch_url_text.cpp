#include "commands/commands.h"
#include "net/authorised_get.h"
#include "shell/call_arguments.h"

namespace ambrook {

CommandResult run_fetch_url_text(const CommandPayload& args) {
  constexpr std::string_view kName = "fetch_url_text";
  auto url = take_string_arg(args, kName, "url");
  if (!url) return std::unexpected(url.error());

  // No credentials of its own: only those written into the URL are sent.
  auto response = send_get(std::move(*url), {}, TEXT_LIMITS);
  if (!response) return std::unexpected("Failed to fetch URL: " + response.error());
  auto text = read_body_text(*response);
  if (!text) return std::unexpected("Failed to read response: " + text.error());
  return nlohmann::json(std::move(*text));
}

}  // namespace ambrook

#include "commands/commands.h"
#include "dispatch/arguments.h"

namespace ambrook {

CommandResult run_fetch_url_text(const CommandPayload& args) {
  constexpr std::string_view kName = "fetch_url_text";
  auto url = take_string_arg(args, kName, "url");
  if (!url) return std::unexpected(url.error());
  return std::unexpected(not_available_yet(kName));
}

}  // namespace ambrook

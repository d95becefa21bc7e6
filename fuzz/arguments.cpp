// The argument readers of the commands on the arguments of one page call: the input as a JSON
// value, or as raw bytes where it is none.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "commands/command_arguments.h"
#include "shell/call_arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  ambrook::CommandPayload payload;
  if (json.is_discarded()) {
    payload = ambrook::RawBytes{{data, data + size}};
  } else {
    (void)ambrook::describe_json_value(json);
    payload = std::move(json);
  }
  constexpr std::string_view kCommand = "install_ofx";
  (void)ambrook::take_string_arg(payload, kCommand, "serverUrl");
  (void)ambrook::take_optional_string_arg(payload, kCommand, "username");
  (void)ambrook::take_credentials(payload, kCommand);
  (void)ambrook::take_file_request_args(payload, kCommand);
  return 0;
}

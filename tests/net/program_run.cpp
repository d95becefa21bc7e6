/*
 * Wraps one argument for a Windows command line; a backslash is escaped only when it precedes a
 * quote or the closing quote, so a bare path like C:\a\b passes unchanged.
 */
#include "program_run.h"

namespace ambrook::testing {

std::string quote_windows_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  for (std::size_t at = 0;; ++at) {
    std::size_t backslashes = 0;
    for (; at < argument.size() && argument[at] == '\\'; ++at) ++backslashes;
    if (at == argument.size()) {
      // Doubled, so that the closing quote stays one.
      quoted.append(2 * backslashes, '\\');
      break;
    }
    if (argument[at] == '"') {
      // The reader halves backslash pairs before a quote and takes an odd one as escaping it, so
      // one backslash before a quote becomes three plus the quote: a\"b becomes a\\\"b.
      quoted.append(2 * backslashes + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    quoted += argument[at];
  }
  quoted += '"';
  return quoted;
}

}  // namespace ambrook::testing

#pragma once

// The rules of a relative file name that must stay below the folder it is
// joined to. Pure.

#include <expected>
#include <functional>
#include <string_view>
#include <vector>

namespace ambrook::text {

// Whether the text begins with an ASCII letter and ":", as a name on a drive does ("C:x").
bool names_a_drive(std::string_view text);

enum class NameFault {
  kClimbsOut,     // a ".." would climb above the folder
  kRefusedPiece,  // `refuse` refused a piece
};

// The pieces that a name leads to below its folder: split at "/" and "\",
// empty and "." pieces dropped, each ".." taking back the piece before it.
// Every other piece is shown to `refuse` (when given) as it is reached; the
// first fault in reading order ends the walk.
std::expected<std::vector<std::string_view>, NameFault> resolve_relative_name(
    std::string_view name, const std::function<bool(std::string_view piece)>& refuse = {});

}  // namespace ambrook::text

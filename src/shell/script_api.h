#pragma once

#include <string_view>

namespace ambrook {

// The shell's script API: the global object through which the page reaches invoke.
std::string_view core_script_api();
// The URL opener's script API: adds openUrl to that object when it is present.
std::string_view opener_script_api();

}  // namespace ambrook

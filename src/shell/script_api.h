#pragma once

#include <string_view>

namespace ambrook {

// The shell's script API: the global object __APP_SHELL__ with invoke.
std::string_view core_script_api();
// The URL opener's script API: adds openUrl to that object when it is present.
std::string_view opener_script_api();
// The URL opener's handling of link clicks that would open a new window.
std::string_view link_click_script();

}  // namespace ambrook

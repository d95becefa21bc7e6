/*
 * Gives the generated script bundles as text. Each accessor views its byte array in place as a
 * string_view, without copying it.
 */
#include "shell/script_api.h"

#include <cstdint>

#include "core_api_js.h"     // generated: kCoreApiScript
#include "link_clicks_js.h"  // generated: kLinkClickScript
#include "opener_api_js.h"   // generated: kOpenerApiScript

namespace ambrook {
namespace {

template <std::size_t N>
std::string_view text_of(const std::uint8_t (&bytes)[N]) {
  // N comes from the array's type, so the view covers every byte of the array, including a zero
  // byte at the end if the array has one.
  return {reinterpret_cast<const char*>(bytes), N};
}

}  // namespace

std::string_view core_script_api() { return text_of(kCoreApiScript); }
std::string_view opener_script_api() { return text_of(kOpenerApiScript); }
std::string_view link_click_script() { return text_of(kLinkClickScript); }

}  // namespace ambrook

#pragma once

#include <string_view>

namespace ambrook {

// The plug-in's bundle folder inside the OFX plug-in folder (sys::OFX_PLUGIN_FOLDER).
inline constexpr std::string_view PLUGIN_BUNDLE_NAME = "Vornix.ofx.bundle";

}  // namespace ambrook

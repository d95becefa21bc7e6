#pragma once

#include "app/app_context.h"

namespace ambrook {

// The 32 x 32 window icon, taken from the program's icon when it is built.
RgbaImage default_window_icon();

}  // namespace ambrook

/*
 * Copies the generated pixel table into a 32 × 32 RGBA image for the window icon.
 */
#include "app/window_icon.h"

#include "window_icon_pixels.h"  // generated: kWindowIconPixels

namespace ambrook {

RgbaImage default_window_icon() {
  return {32, 32,
          std::vector<std::uint8_t>(std::begin(kWindowIconPixels), std::end(kWindowIconPixels))};
}

}  // namespace ambrook

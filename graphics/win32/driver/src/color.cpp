// CMYK to RGB.
#include "driver/color.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns CMYK into RGB by letting only the heavier of ink and black darken a channel: ink 8000 with
// black 16000 leaves 16000, about 127.5, truncated to 127.
int16_t channel(int16_t ink, int16_t black) {
  float v = static_cast<float>(32000 - std::max(std::max<int16_t>(ink, 0), std::max<int16_t>(black, 0))) / 125.4902f +
            0.0001f;
  int32_t n = static_cast<int32_t>(std::trunc(v));
  return static_cast<int16_t>(std::min(n, 255));
}

}  // namespace

int16_t cmyk_to_rgb(int16_t c, int16_t m, int16_t y, int16_t k, int16_t* r, int16_t* g, int16_t* b) {
  *r = channel(c, k);
  *g = channel(m, k);
  *b = channel(y, k);
  return 1;
}

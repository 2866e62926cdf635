// Drawing driver: the colour argument of the drawing entries and CMYK in the driver's 0 to
// 32000 scale turned into red, green and blue.
#pragma once
#include <cstdint>

// kind -1: a CMYK colour (cyan, magenta, yellow, black 0 to 32000 for 0 to 100 %); 0 or more: a
// device colour index. tint: spot percentage x 320; 0 none, negative masked, above 32000
// knockout.
struct ColorSpec {
  int16_t kind, cyan, magenta, yellow, black, tint;
};

// Each of R, G, B from the larger of its ink and black: 0 gives 255, 32000 gives 0; negative
// inks count as 0. Status 1.
int16_t cmyk_to_rgb(int16_t c, int16_t m, int16_t y, int16_t k, int16_t* r, int16_t* g, int16_t* b);

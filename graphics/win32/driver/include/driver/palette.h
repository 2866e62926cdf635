// Drawing driver: the one logical palette of a palette display, built from the colour map and
// selected around every drawing, its animated on-demand entries, and colour numbers and CMYK
// turned into RGB.
#pragma once
#include <cstdint>

#include "win32/types.h"

int16_t palette_init(HWND window);
int16_t palette_free();
int16_t pal_on_message(HWND window, BOOL forceBackground);
int16_t pal_select(HDC dc, HPALETTE* previous);
int16_t pal_restore(HDC dc, HPALETTE previous);
int16_t palette_absent();
// The driver's palette, null when none is built.
HPALETTE palette_handle();
int32_t palette_nearest_index(COLORREF colour);
int16_t palette_color_table(int32_t* flag, int32_t* count, int32_t rgb[3][256]);
// Palette display only: 1..255 become palette-index colours, every other value -1.
int16_t to_palette_indices(int32_t count, int32_t* values);
int16_t to_rgb_values(int32_t count, int32_t* values);
// Only cells of the on-demand range can be changed (their entries are the animated ones): 0 for
// any other cell or without a palette display.
int16_t palette_set_entry(int16_t index, int32_t r, int32_t g, int32_t b);
// Bits per pixel (or planes, when more) made 4, 8 or 24.
int16_t display_depth(HDC dc, int16_t* depth);
int16_t normalise_depth(int16_t bits);
// 0 when no palette is made (the block cannot be had, or fewer than 256 entries), else 1.
int16_t palette_create();
int32_t palette_cube_side(int32_t size);
// Colour numbers: the fixed table on a display without a palette (16-31 greys, 32-248 a
// six-level cube, above 248 the foreground), the colour map's cell on a palette display.
int16_t color_to_rgb(int16_t number, int16_t* r, int16_t* g, int16_t* b);
int16_t allocate_9999_image_colors(int32_t count, int32_t* colours, const uint8_t* reds, const uint8_t* greens,
                                   const uint8_t* blues);
int16_t color_model(int32_t* trueColour, int32_t* grey, int32_t* cube, int32_t* user);
// Tests: the state as before the first palette_init (a palette made is freed).
void palette_reset_for_tests();

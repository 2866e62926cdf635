// The palette and colour numbers.
#include "driver/palette.h"

#include "driver/colormap.h"
#include "driver/sysmode.h"
#include "stubs/dstb.h"
#include "win32/dc.h"
#include "win32/kernel.h"
#include "win32/metrics.h"
#include "win32/palette.h"
#include "xlib/drawutil.h"
#include "xlib/error.h"
#include "xlib/window.h"

namespace {

// Keeps the display's palette state in the one static record g and turns colour numbers into
// device colours. palette_init fills g from the window's device context and has to run first,
// because later calls branch on g.paletteDisplay. On a palette display the colour map cells supply
// both the logical palette and the answers to colour queries; on other displays colour numbers are
// computed by formula. pal_select and pal_restore form a pair around the use of a device context.
const char* const kSource = "graphics/win32/driver/palette";

struct PaletteState {
  bool initialised = false;
  bool paletteDisplay = false;
  bool trueColour = false;
  HPALETTE palette = nullptr;
  HGLOBAL block = nullptr;
  int16_t depth = 0;
  int32_t size = 0;
  int32_t cubeCells = 0, rest = 0;
};
PaletteState g;

void fail(int line, const char* call) { report_api_error(kSource, line, call, GetLastError()); }

const int16_t kNumbers[16][3] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},     {0, 255, 0},
                                 {0, 0, 255},     {0, 255, 255}, {255, 0, 255},   {255, 255, 0},
                                 {255, 165, 0},   {152, 251, 152}, {127, 255, 0}, {0, 0, 128},
                                 {160, 32, 240},  {255, 20, 147}, {192, 192, 192}, {105, 105, 105}};

void put(int16_t* r, int16_t* g, int16_t* b, int32_t vr, int32_t vg, int32_t vb) {
  *r = static_cast<int16_t>(vr);
  *g = static_cast<int16_t>(vg);
  *b = static_cast<int16_t>(vb);
}

}  // namespace

// Above 8000 cells the side is held at 20, whose cube is 8000.
int32_t palette_cube_side(int32_t size) {
  if (size > 8000) return 20;
  return cube_side(size);
}

// Rounds up to 4, 8 or 24 bits, so a 16-bit display counts as 24; 0, 4 and 8 pass unchanged.
int16_t normalise_depth(int16_t d) {
  if (d >= 1 && d <= 3) return 4;
  if (d >= 5 && d <= 7) return 8;
  if (d > 8) return 24;
  return d;
}

int16_t display_depth(HDC dc, int16_t* depth) {
  // A planar device may report 1 bit per pixel and 4 planes, so the larger of the two counts.
  int bits = GetDeviceCaps(dc, BITSPIXEL), planes = GetDeviceCaps(dc, PLANES);
  *depth = normalise_depth(static_cast<int16_t>(planes > bits ? planes : bits));
  return 1;
}

int16_t palette_create() {
  int32_t n = palette_cube_side(g.size);
  g.cubeCells = n * n * n;
  g.rest = g.size - g.cubeCells;
  // Each entry takes 4 bytes and the extra 8 cover the header: 256 entries need 1032 bytes. The
  // block stays in g until palette_free.
  g.block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<size_t>(g.size) * 4 + 8);
  if (!g.block) return 0;
  if (g.size < 256) return 0;
  auto* lp = static_cast<LOGPALETTE*>(GlobalLock(g.block));
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(g.size);
  int32_t grey = 8, cube = g.size - 16, total = g.size;
  if (cmap_partition(8, &grey, &cube, &total, 0, 1 << g.depth) != 1) return 0;
  // Cell 0 is the background and cell 1 the foreground, which agrees with numbers 0 and 1 in
  // color_to_rgb.
  if (get_canvas_color() == 0) {
    cmap_set_cell(0, 255, 255, 255);
    cmap_set_cell(1, 0, 0, 0);
  } else {
    cmap_set_cell(0, 0, 0, 0);
    cmap_set_cell(1, 255, 255, 255);
  }
  // Only the user cells, from userStart up to greyStart, are marked PC_RESERVED. AnimatePalette
  // leaves entries without that flag alone, so palette_set_entry accepts the same range.
  int32_t userStart = cmap_range_start(1), greyStart = cmap_range_start(2), end = cmap_range_start(4);
  for (int32_t i = 0; i < end && i < g.size; ++i) {
    int32_t r, gr, b;
    cmap_cell_rgb(i, &r, &gr, &b);
    lp->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(r), static_cast<BYTE>(gr), static_cast<BYTE>(b),
                                      static_cast<BYTE>(i >= userStart && i < greyStart ? PC_RESERVED : 0)};
  }
  g.palette = CreatePalette(lp);
  if (!g.palette) fail(__LINE__, "CreatePalette");
  return 1;
}

// Clearing the handles lets a second call pass without freeing twice; g.initialised stays true.
int16_t palette_free() {
  if (!g.initialised) return 1;
  if (g.palette) DeleteObject(g.palette);
  if (g.block) GlobalFree(g.block);
  g.palette = nullptr;
  g.block = nullptr;
  return 1;
}

int16_t palette_init(HWND window) {
  if (g.initialised) palette_free();
  HDC dc = nullptr;
  du_get_dc(window, &dc);
  display_depth(dc, &g.depth);
  set_color_depth(g.depth);
  g.paletteDisplay = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
  if (g.paletteDisplay) {
    g.size = GetDeviceCaps(dc, SIZEPALETTE);
    palette_create();
    g.trueColour = false;
  } else {
    g.size = 1 << g.depth;
    g.trueColour = g.depth == 24;
  }
  du_release_dc(window, dc);
  dstbC01(9999);
  g.initialised = true;
  xl_invalidate_window(window);
  return 1;
}

// Realizes the palette for a window and returns the number of entries RealizePalette mapped, -1 if
// that failed, or 1 without a palette display. The old palette goes back before the context is
// released.
int16_t pal_on_message(HWND window, BOOL force) {
  if (!g.paletteDisplay) return 1;
  HDC dc = nullptr;
  du_get_dc(window, &dc);
  HPALETTE old = SelectPalette(dc, g.palette, force);
  if (!old) fail(__LINE__, "SelectPalette");
  UINT n = RealizePalette(dc);
  if (n == static_cast<UINT>(-1)) fail(__LINE__, "RealizePalette");
  xl_invalidate_window(window);
  if (old && !SelectPalette(dc, old, FALSE)) fail(__LINE__, "SelectPalette");
  du_release_dc(window, dc);
  return static_cast<int16_t>(n);
}

// On a palette display previous receives the palette to hand back to pal_restore; on other
// displays it is left unset, and pal_restore ignores it.
int16_t pal_select(HDC dc, HPALETTE* previous) {
  if (!dc) return 0;
  if (!g.paletteDisplay) return 1;
  HPALETTE old = SelectPalette(dc, g.palette, FALSE);
  if (!old) fail(__LINE__, "SelectPalette");
  if (RealizePalette(dc) == static_cast<UINT>(-1)) fail(__LINE__, "RealizePalette");
  *previous = old;
  return 1;
}

int16_t pal_restore(HDC dc, HPALETTE previous) {
  if (!dc) return 0;
  if (g.paletteDisplay && !SelectPalette(dc, previous, FALSE)) fail(__LINE__, "SelectPalette");
  return 1;
}

HPALETTE palette_handle() { return g.palette; }

int16_t palette_absent() { return g.paletteDisplay ? 0 : 1; }

int32_t palette_nearest_index(COLORREF colour) {
  return g.palette ? static_cast<int32_t>(GetNearestPaletteIndex(g.palette, colour)) : 0;
}

int16_t palette_color_table(int32_t* flag, int32_t* count, int32_t rgb[3][256]) {
  if (!g.paletteDisplay) {
    *flag = 0;
    *count = 0;
    return 1;
  }
  *flag = 1;
  *count = 256;
  for (int i = 0; i < 256; ++i) cmap_cell_rgb(i, &rgb[0][i], &rgb[1][i], &rgb[2][i]);
  return 1;
}

int16_t to_palette_indices(int32_t count, int32_t* values) {
  if (!g.paletteDisplay) return 1;
  // 5 becomes 0x01000005; values outside 1 to 255 become -1.
  for (int32_t i = 0; i < count; ++i)
    values[i] = values[i] >= 1 && values[i] <= 255 ? static_cast<int32_t>(PALETTEINDEX(static_cast<WORD>(values[i]))) : -1;
  return 1;
}

int16_t to_rgb_values(int32_t count, int32_t* values) {
  // Drops the top byte, where PALETTEINDEX keeps its flag: 0x01000005 becomes 5.
  for (int32_t i = 0; i < count; ++i) values[i] &= 0x00FFFFFF;
  return 1;
}

int16_t palette_set_entry(int16_t index, int32_t r, int32_t gr, int32_t b) {
  if (!g.paletteDisplay || !g.palette || index < cmap_range_start(1) || index >= cmap_range_start(2)) return 0;
  cmap_set_cell(index, r, gr, b);
  PALETTEENTRY e{};
  if (GetPaletteEntries(g.palette, static_cast<UINT>(index), 1, &e) == 0) fail(__LINE__, "GetPaletteEntries");
  e = PALETTEENTRY{static_cast<BYTE>(r), static_cast<BYTE>(gr), static_cast<BYTE>(b), PC_RESERVED};
  AnimatePalette(g.palette, static_cast<UINT>(index), 1, &e);
  return 1;
}

int16_t color_to_rgb(int16_t n, int16_t* r, int16_t* gr, int16_t* b) {
  bool white = get_canvas_color() == 0;
  auto foreground = [&] { white ? put(r, gr, b, 0, 0, 0) : put(r, gr, b, 255, 255, 255); };
  if (g.paletteDisplay && g.palette) {
    int32_t vr, vg, vb;
    if (n >= 0 && n < g.size) {
      cmap_cell_rgb(n, &vr, &vg, &vb);
      put(r, gr, b, vr, vg, vb);
    } else {
      foreground();
    }
    return 1;
  }
  // Number 0 is the background; 1, negative numbers and those above 248 are the foreground, so
  // kNumbers is read only from index 2 on.
  if (n == 0) {
    white ? put(r, gr, b, 255, 255, 255) : put(r, gr, b, 0, 0, 0);
  } else if (n == 1 || n > 248 || n < 0) {
    foreground();
  } else if (n < 16) {
    put(r, gr, b, kNumbers[n][0], kNumbers[n][1], kNumbers[n][2]);
  } else if (n < 32) {
    // Sixteen greys in steps of 17: 16 gives 0, 17 gives 17 and 31 gives 255.
    int32_t v = (n - 16) * 255 / 15;
    put(r, gr, b, v, v, v);
  } else {
    // A 6 x 6 x 6 cube with levels 51 apart, red changing slowest. Number 100 gives i = 68 and so
    // 51, 255, 102; number 248 is one past the cube and is held to its last cell.
    int32_t i = n - 32 > 215 ? 215 : n - 32;
    put(r, gr, b, i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51);
  }
  return 1;
}

int16_t allocate_9999_image_colors(int32_t count, int32_t* colours, const uint8_t* reds, const uint8_t* greens,
                                   const uint8_t* blues) {
  drv_trace("allocate_9999_image_colors", kSource, __LINE__);
  for (int32_t i = 0; i < count; ++i) {
    if (!g.paletteDisplay) {
      // COLORREF order has red in the low byte: 255, 165, 0 gives 42495.
      colours[i] = blues[i] * 65536 + greens[i] * 256 + reds[i];
    } else {
      double d = 0;
      colours[i] = nearest_color(reds[i], greens[i], blues[i], &d);
    }
  }
  return 1;
}

int16_t color_model(int32_t* trueColour, int32_t* grey, int32_t* cube, int32_t* user) {
  if (get_color_depth() < 24) {
    *trueColour = 0;
    *grey = cmap_grey_cells();
    *cube = cmap_cube_cells();
    *user = cmap_user_cells();
  } else {
    *trueColour = 1;
    *grey = 0;
    *cube = 0;
    *user = 16777216;
  }
  return 1;
}

void palette_reset_for_tests() {
  // The handles are released before g is cleared, since clearing would lose them.
  palette_free();
  g = PaletteState{};
}

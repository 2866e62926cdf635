// Window layer: logical palettes and the display mode. The display is true colour (24 bits) by
// default; a test may choose a palette display of 8 (or 4) bits, where colours are resolved
// through the DC's selected palette when they are drawn and RealizePalette of the foreground
// window tells the other top-level windows (WM_PALETTECHANGED). Surfaces always hold RGB.
#pragma once
#include "win32/types.h"

constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

// Null on failure (a version other than 0x300, no entries or more than 256).
HPALETTE CreatePalette(const LOGPALETTE* palette);
// The palette selected before (the default palette at first), null on failure.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The entries newly mapped (0 on a true-colour display), -1 on failure.
UINT RealizePalette(HDC dc);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
// The entries copied (with `out` null: the number of entries), 0 on failure.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
// Changes only the entries flagged PC_RESERVED; pixels already drawn stay as they are.
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);

// Tests: the display's bits per pixel (4 or 8: a palette display; 16, 24 or 32: true colour)
// until the next w32_reset. Other values are refused.
BOOL w32_set_display_bits(int bits);
int w32_display_bits();

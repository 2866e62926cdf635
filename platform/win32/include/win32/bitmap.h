// Window layer: device bitmaps (monochrome and 24-bit colour) and device-independent bitmaps.
#pragma once
#include "win32/types.h"

// What GetObjectA gives for a bitmap.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
  DWORD biSize;  // 40
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;  // 1, 4, 8, 24 or 32
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
// The header and its colour table: RGBQUAD entries (DIB_RGB_COLORS) or 16-bit indices into the
// DC's selected palette (DIB_PAL_COLORS), 2^bits entries unless biClrUsed says fewer.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 0x04;

// A one-plane bitmap of 1 bit (rows padded to 16 bits, the most significant bit of each byte the
// leftmost pixel, a 1 bit white), or of 24 or 32 bits (blue, green, red, rows padded to 16
// bits). Null bits clear it (black).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// The format of the DC's surface: colour for a window DC, the selected bitmap's for a memory DC.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A bitmap compatible with the DC, set from the DIB with CBM_INIT.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
// Sets `lines` rows from DIB row `start` (rows counted in the DIB's own order, 4-byte padded).
// The lines set, 0 on failure.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

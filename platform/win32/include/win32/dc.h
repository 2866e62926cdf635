// Window layer: device contexts, drawing objects (pens, brushes, the stock objects), raster
// operations, the drawing primitives, blits and the paint bracket. Pixels follow the GDI rules:
// the last point of a line is not drawn, right and bottom edges are excluded, a pixel lies
// inside a filled figure when its centre does (alternate rule), and every primitive touches each
// pixel once, so that a figure drawn twice with R2_XORPEN, R2_NOTXORPEN or R2_NOT is gone.
#pragma once
#include "win32/types.h"

// A window DC draws on the window's own surface (never over its children), clipped to the client
// area, to the update region inside BeginPaint and to a selected region. Every DC starts with a
// black 1-pixel pen, a white brush, the system font, black text on an opaque white background,
// R2_COPYPEN, the default palette, BLACKONWHITE stretching and its origin at the client area's
// top-left; a memory DC starts with a 1 x 1 monochrome bitmap. GetDC(null) draws on the desktop.
HDC GetDC(HWND hwnd);
// 1 on success, 0 for a DC that GetDC did not hand out for this window.
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Pens, brushes, fonts and bitmaps: returns the object of the same kind selected before, null on
// failure (a bitmap already selected into another DC, a bitmap into a window DC). A region sets
// the clip to a copy of it and returns its kind (NULLREGION, SIMPLEREGION, COMPLEXREGION).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Stock objects are never deleted (TRUE all the same); an object selected into a DC is refused
// (FALSE, ERROR_BUSY); FALSE for a handle that names no object.
BOOL DeleteObject(HGDIOBJ object);

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int index);

// Pens. A cosmetic pen, or a geometric one of width 0 or 1, draws single pixels; a geometric pen
// wider than that strokes a whole polyline as one area with its caps and joins. CreatePen of a
// width above 1 gives round caps and joins.
constexpr UINT PS_SOLID = 0;
constexpr UINT PS_NULL = 5;
constexpr UINT PS_INSIDEFRAME = 6;
constexpr UINT PS_STYLE_MASK = 0x0000000F;
constexpr UINT PS_ENDCAP_ROUND = 0x00000000;
constexpr UINT PS_ENDCAP_SQUARE = 0x00000100;
constexpr UINT PS_ENDCAP_FLAT = 0x00000200;
constexpr UINT PS_ENDCAP_MASK = 0x00000F00;
constexpr UINT PS_JOIN_ROUND = 0x00000000;
constexpr UINT PS_JOIN_BEVEL = 0x00001000;
constexpr UINT PS_JOIN_MITER = 0x00002000;
constexpr UINT PS_JOIN_MASK = 0x0000F000;
constexpr UINT PS_COSMETIC = 0x00000000;
constexpr UINT PS_GEOMETRIC = 0x00010000;
constexpr UINT PS_TYPE_MASK = 0x000F0000;
// Brush styles.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_PATTERN = 3;
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
// Solid and null pens; other dash styles are refused (ERROR_INVALID_PARAMETER).
HPEN CreatePen(int style, int width, COLORREF colour);
// The brush must be BS_SOLID (or BS_NULL for a pen that draws nothing); no user dash styles.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF colour);
// A copy of the bitmap (monochrome or colour, any size up to 256 x 256), tiled from the DC's
// origin. A monochrome pattern takes the DC's text colour for 0 bits and its background colour
// for 1 bits when drawn into a colour surface, at drawing time; into a monochrome one the bits
// are copied.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH GetSysColorBrush(int index);

// Binary raster operations of lines, outlines and fills (never SetPixel, blits or text), from
// their truth table: bit (2 * pen + destination) of (mode - 1) gives each result bit.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
// The previous mode (never 0), 0 on failure or for a mode outside 1..16.
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);

// Ternary raster operations of blits: the code's high byte is the truth table, bit
// (4 * pattern + 2 * source + destination) giving each result bit.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Colours and modes of text and of the monochrome conversions. CLR_INVALID on failure.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF GetBkColor(HDC dc);
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// The previous mode, 0 on failure.
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
// Rows and columns a shrinking StretchBlt leaves out are ANDed in (BLACKONWHITE), ORed in
// (WHITEONBLACK) or dropped (COLORONCOLOR, HALFTONE).
int SetStretchBltMode(HDC dc, int mode);

// Lines: the current position and the pen; the end point is never drawn.
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL LineTo(HDC dc, int x, int y);
// Segments p0 -> p1 -> ...: the very last point is not drawn, inner vertices once, a
// zero-length segment nothing.
BOOL Polyline(HDC dc, const POINT* points, int count);
// Filled with the brush by the alternate rule (a pixel whose centre is inside), then outlined
// with the pen as a closed figure; the fill leaves the outline's pixels to the pen.
BOOL Polygon(HDC dc, const POINT* points, int count);
// The outline covers columns left..right-1 and rows top..bottom-1, the brush fills the inside.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// Inscribed in the same box; an empty box draws nothing.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Whatever the raster operation: the colour set, or -1 (CLR_INVALID) outside the clip.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
// CLR_INVALID outside the clip.
COLORREF GetPixel(HDC dc, int x, int y);
// A pattern-only raster operation over the rectangle with the selected brush.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Clipped to both surfaces. A monochrome source into a colour destination: 0 bits become the
// destination's text colour, 1 bits its background colour; a colour source into a monochrome
// destination: pixels equal to the source's background colour become 1, all others 0.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
// The brush may be a system colour + 1.
int FillRect(HDC dc, const RECT* r, HBRUSH brush);
// A dotted rectangle that inverts every other pixel of its border: drawn twice it is gone.
BOOL DrawFocusRect(HDC dc, const RECT* r);
// Counted, nothing else.
DWORD GdiSetBatchLimit(DWORD limit);
BOOL GdiFlush();

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int RC_PALETTE = 0x0100;
// The display of the current mode (win32/palette.h): true colour of 24 bits by default, a
// palette display of 8 (or 4) bits per test; 96 pixels an inch.
int GetDeviceCaps(HDC dc, int index);

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
// Sends WM_ERASEBKGND when erasing is pending, gives the update region's box, clips the DC to the
// region and validates it.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

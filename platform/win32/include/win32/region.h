// Window layer: regions (sets of rectangles) as clips and update regions, and the rectangle
// helpers. Rectangles exclude their right and bottom edges.
#pragma once
#include "win32/types.h"

constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
// dst = a op b (b unused by RGN_COPY); the kind of the result, RGN_ERROR on failure.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
// The clip of the DC becomes a copy of the region (null: no clip); the kind of the clip.
int SelectClipRgn(HDC dc, HRGN region);
int GetRgnBox(HRGN region, RECT* out);
// The box of what the DC may draw on, in its coordinates; the clip's kind.
int GetClipBox(HDC dc, RECT* out);

// Non-zero when the rectangles overlap; the out rectangle is then their common part, otherwise
// it is emptied.
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* r);
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
BOOL PtInRect(const RECT* r, POINT p);

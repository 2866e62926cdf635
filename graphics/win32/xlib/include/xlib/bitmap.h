// Window layer: BMP files read into device-dependent bitmaps, bitmaps copied to and from device
// contexts, and the parts of a picture button: its raised or pressed frame, its greyed picture
// and its focus rectangle. Statuses: 1 success, 0 failure.
#pragma once
#include <cstdint>

#include "win32/types.h"

// A BMP file of 1, 4, 8 or 24 bits without compression: the colour table after the header's own
// size, the pixels from the data offset. A file that is not one, or does not hold what its
// header says, is refused (0, nothing created) with a message naming the file.
int16_t bmp_load(HDC dc, const char* path, HBITMAP* bitmap, int32_t* width, int32_t* height);
int16_t bmp_draw(HDC dc, HBITMAP bitmap, const RECT* rect);
int16_t bmp_draw_from(HDC dc, HBITMAP bitmap, const RECT* rect, POINT source);
int16_t bmp_copy_from_dc(HDC dc, HBITMAP bitmap, const RECT* rect);
int16_t bmp_copy_rect_out(HDC dc, HBITMAP source, HBITMAP target, const RECT* rect);
int16_t bmp_copy_rect_in(HDC dc, HBITMAP source, HBITMAP target, const RECT* rect);
BOOL bmp_stretch(HDC dc, int32_t sourceWidth, int32_t sourceHeight, const RECT* rect, HBITMAP bitmap,
                 HBITMAP* stretched);
// Height first.
int16_t bmp_size(HBITMAP bitmap, int16_t* height, int16_t* width);
int16_t bmp_create_mono(int32_t width, int32_t height, const void* bits, HBITMAP* bitmap);
int16_t bmp_create_compatible(int32_t width, int32_t height, HDC dc, HBITMAP* bitmap);
BOOL bmp_fill_rect(HDC dc, const RECT* rect, COLORREF colour);
// pressed 1: the pressed frame, else the raised one.
int16_t bmp_button_frame(HDC dc, const RECT* rect, int pressed);
// The picture greyed and embossed; 0 without a bitmap.
int16_t bmp_draw_button(HDC dc, HBITMAP bitmap, const RECT* rect);
// The focus rectangle 5 pixels inside the rectangle.
int16_t bmp_focus_rect(HDC dc, const RECT* rect);

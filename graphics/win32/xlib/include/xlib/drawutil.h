// Window layer: checked wrappers of device contexts, raster operations, pens, brushes, text
// colours, enabling and texts. A tested call that fails goes to report_api_error with the
// call's name; the wrapper then carries on with what the call gave (null, 0) and returns as
// after a success (status 1), unless the row below says otherwise.
#pragma once
#include <cstdint>

#include "win32/types.h"

int16_t du_get_dc(HWND window, HDC* dc);
int16_t du_release_dc(HWND window, HDC dc);
int16_t du_rop_invert(HDC dc, int16_t* previous);
int16_t du_rop_xor(HDC dc, int16_t* previous);
int16_t du_set_rop(HDC dc, int16_t mode);
int16_t du_select_null_brush(HDC dc, HBRUSH* previous);
int16_t du_select_null_pen(HDC dc, HPEN* previous);
// Null brush or pen: 0 without any call (out-parameter untouched).
int16_t du_select_brush(HDC dc, HBRUSH brush, HBRUSH* previous);
int16_t du_restore_brush(HDC dc, HBRUSH brush);
int16_t du_select_pen(HDC dc, HPEN pen, HPEN* previous);
int16_t du_restore_pen(HDC dc, HPEN pen);
// Selects an object (a bitmap as a rule) and drops the previous one; 0 for a null object.
int16_t du_select_object(HDC dc, HGDIOBJ object);
int16_t du_create_mem_dc(HDC dc, HDC* memory);
// The result of DeleteDC (0 after a failure).
int16_t du_delete_dc(HDC dc);
int16_t du_set_text_color(HDC dc, COLORREF colour, COLORREF* previous);
int16_t du_restore_text_color(HDC dc, COLORREF colour);
int16_t du_set_bk_color(HDC dc, COLORREF colour, COLORREF* previous);
int16_t du_restore_bk_color(HDC dc, COLORREF colour);
// Unchecked: the result of EnableWindow (whether the window was disabled before).
BOOL du_enable_item(HWND dialog, int16_t item, BOOL enable);
BOOL du_enable_window(HWND window, BOOL enable);
// Unchecked: the characters copied.
UINT du_get_item_text(HWND dialog, int16_t item, char* buffer, int16_t size);
int16_t du_get_window_text(HWND window, char* buffer, int16_t size);

// Checked device-context wrappers.
#include "xlib/drawutil.h"

#include "win32/dc.h"
#include "win32/dialog.h"
#include "win32/kernel.h"
#include "win32/window.h"
#include "xlib/error.h"

namespace {

// Wraps device-context calls so that a failed one is reported with its name and error code, while
// the caller gets a 16-bit status and, where asked, the value that was replaced. The public
// functions pass their own __LINE__ to shared helpers, so a report points at the wrapper and not
// at the helper. Callers keep the previous brush, pen or colour and hand it to the matching
// restore function before the context is released or deleted. The dialog and text functions at the
// end pass results through unreported.
const char* const kSource = "graphics/win32/xlib/drawutil";

// Reads GetLastError at once, before another API call can overwrite it. The reporter returns if
// the user chooses to continue, so callers must cope with running on after a failure.
void fail(int line, const char* call) { report_api_error(kSource, line, call, GetLastError()); }

// A failed SetROP2 gives 0, which is still stored in `previous`; the status stays 1.
int16_t set_rop(HDC dc, int mode, int16_t* previous, int line) {
  int old = SetROP2(dc, mode);
  if (old == 0) fail(line, "SetROP2");
  if (previous) *previous = static_cast<int16_t>(old);
  return 1;
}

HGDIOBJ select_stock(HDC dc, int stock, int line) {
  HGDIOBJ object = GetStockObject(stock);
  if (!object) fail(line, "GetStockObject");
  HGDIOBJ old = SelectObject(dc, object);
  if (!old) fail(line, "SelectObject");
  return old;
}

// A null object returns 0 before the context or `previous` is touched, so restoring a brush or pen
// that was never saved changes nothing.
int16_t select(HDC dc, HGDIOBJ object, HGDIOBJ* previous, int line) {
  if (!object) return 0;
  HGDIOBJ old = SelectObject(dc, object);
  if (!old) fail(line, "SelectObject");
  if (previous) *previous = old;
  return 1;
}

// Takes the setter as a pointer because SetTextColor and SetBkColor share a signature and both
// signal failure with CLR_INVALID.
int16_t colour(COLORREF (*set)(HDC, COLORREF), const char* call, HDC dc, COLORREF c, COLORREF* previous, int line) {
  COLORREF old = set(dc, c);
  if (old == CLR_INVALID) fail(line, call);
  if (previous) *previous = old;
  return 1;
}

}  // namespace

int16_t du_get_dc(HWND window, HDC* dc) {
  HDC got = GetDC(window);
  if (!got) fail(__LINE__, "GetDC");
  *dc = got;
  return 1;
}

int16_t du_release_dc(HWND window, HDC dc) {
  // Tests just the low 16 bits of the result.
  if ((ReleaseDC(window, dc) & 0xFFFF) == 0) fail(__LINE__, "ReleaseDC");
  return 1;
}

// R2_NOT inverts the pixels and ignores the pen colour; with either this mode or R2_XORPEN,
// drawing the same shape twice brings back the original pixels.
int16_t du_rop_invert(HDC dc, int16_t* previous) { return set_rop(dc, R2_NOT, previous, __LINE__); }
int16_t du_rop_xor(HDC dc, int16_t* previous) { return set_rop(dc, R2_XORPEN, previous, __LINE__); }
int16_t du_set_rop(HDC dc, int16_t mode) { return set_rop(dc, mode, nullptr, __LINE__); }

int16_t du_select_null_brush(HDC dc, HBRUSH* previous) {
  *previous = static_cast<HBRUSH>(select_stock(dc, NULL_BRUSH, __LINE__));
  return 1;
}

int16_t du_select_null_pen(HDC dc, HPEN* previous) {
  *previous = static_cast<HPEN>(select_stock(dc, NULL_PEN, __LINE__));
  return 1;
}

int16_t du_select_brush(HDC dc, HBRUSH brush, HBRUSH* previous) {
  HGDIOBJ old = nullptr;
  int16_t s = select(dc, brush, &old, __LINE__);
  // Leaves the caller's variable alone when the brush was null and nothing was selected.
  if (s == 1) *previous = static_cast<HBRUSH>(old);
  return s;
}

int16_t du_restore_brush(HDC dc, HBRUSH brush) { return select(dc, brush, nullptr, __LINE__); }

int16_t du_select_pen(HDC dc, HPEN pen, HPEN* previous) {
  HGDIOBJ old = nullptr;
  int16_t s = select(dc, pen, &old, __LINE__);
  if (s == 1) *previous = static_cast<HPEN>(old);
  return s;
}

int16_t du_restore_pen(HDC dc, HPEN pen) { return select(dc, pen, nullptr, __LINE__); }
int16_t du_select_object(HDC dc, HGDIOBJ object) { return select(dc, object, nullptr, __LINE__); }

// A new memory context holds a one-pixel monochrome bitmap, so a bitmap must be selected before
// drawing; du_delete_dc ends it.
int16_t du_create_mem_dc(HDC dc, HDC* memory) {
  HDC got = CreateCompatibleDC(dc);
  if (!got) fail(__LINE__, "CreateCompatibleDC");
  *memory = got;
  return 1;
}

int16_t du_delete_dc(HDC dc) {
  BOOL r = DeleteDC(dc);
  if (r != 1) fail(__LINE__, "DeleteDC");
  // Here the status is DeleteDC's own result, so a failure does reach the caller.
  return static_cast<int16_t>(r);
}

int16_t du_set_text_color(HDC dc, COLORREF c, COLORREF* previous) {
  return colour(SetTextColor, "SetTextColor", dc, c, previous, __LINE__);
}
int16_t du_restore_text_color(HDC dc, COLORREF c) { return colour(SetTextColor, "SetTextColor", dc, c, nullptr, __LINE__); }
int16_t du_set_bk_color(HDC dc, COLORREF c, COLORREF* previous) {
  return colour(SetBkColor, "SetBkColor", dc, c, previous, __LINE__);
}
int16_t du_restore_bk_color(HDC dc, COLORREF c) { return colour(SetBkColor, "SetBkColor", dc, c, nullptr, __LINE__); }

// EnableWindow's result tells whether the window was disabled before, not whether the call worked.
BOOL du_enable_item(HWND dialog, int16_t item, BOOL enable) { return EnableWindow(GetDlgItem(dialog, item), enable); }
BOOL du_enable_window(HWND window, BOOL enable) { return EnableWindow(window, enable); }

UINT du_get_item_text(HWND dialog, int16_t item, char* buffer, int16_t size) {
  return GetDlgItemTextA(dialog, item, buffer, size);
}

int16_t du_get_window_text(HWND window, char* buffer, int16_t size) {
  // The length is below `size`, so it fits 16 bits.
  return static_cast<int16_t>(GetWindowTextA(window, buffer, size));
}

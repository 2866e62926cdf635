// Subclassing a window.
#include "xlib/callback.h"

#include "win32/kernel.h"
#include "win32/window.h"
#include "xlib/error.h"

// Swaps a window's procedure and returns the old one; a null result is reported first, then still
// returned.
WNDPROC set_window_callback(HWND window, WNDPROC procedure) {
  WNDPROC old = SetWindowProc(window, procedure);
  if (!old) report_api_error("graphics/win32/xlib/callback", __LINE__, "SetWindowLong", GetLastError());
  return old;
}

// Messages, focus and the active window.
#include "xlib/message.h"

#include "win32/dialog.h"
#include "win32/kernel.h"
#include "win32/message.h"
#include "win32/window.h"
#include "xlib/error.h"

namespace {
// Thin wrappers for posting and sending messages and for focus; of these, just a failed post is
// reported.
const char* const kSource = "graphics/win32/xlib/message";
}

BOOL msg_post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  BOOL r = PostMessageA(window, message, wParam, lParam);
  if (r == 0) report_api_error(kSource, __LINE__, "PostMessage", GetLastError());
  return r;
}

// Waits for the window procedure and returns its answer, where 0 can be a valid reply, so nothing
// is reported.
LRESULT msg_send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window, message, wParam, lParam);
}

void msg_focus_item(HWND dialog, int16_t item) { SetFocus(GetDlgItem(dialog, item)); }
HWND msg_set_focus(HWND window) { return SetFocus(window); }

// Null is a normal answer when no window of this thread has the focus.
int16_t msg_get_focus(HWND* window) {
  *window = GetFocus();
  return 1;
}

int16_t msg_active_window(HWND* window) {
  *window = GetActiveWindow();
  return 1;
}

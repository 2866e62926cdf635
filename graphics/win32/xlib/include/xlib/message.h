// Window layer: posting and sending messages, keyboard focus and the active window.
#pragma once
#include <cstdint>

#include "win32/types.h"

// The result of PostMessageA; a failure is reported ("PostMessage").
BOOL msg_post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT msg_send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void msg_focus_item(HWND dialog, int16_t item);
// The window that had the focus.
HWND msg_set_focus(HWND window);
int16_t msg_get_focus(HWND* window);
int16_t msg_active_window(HWND* window);

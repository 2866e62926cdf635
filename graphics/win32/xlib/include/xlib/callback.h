// Window layer: subclassing. The layer's procedure is installed and the previous one returned;
// the caller keeps it and calls it for every message it passes on.
#pragma once
#include "win32/types.h"

// The previous procedure; null after a reported failure ("SetWindowLong").
WNDPROC set_window_callback(HWND window, WNDPROC procedure);

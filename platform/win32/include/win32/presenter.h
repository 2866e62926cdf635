// Window layer: the presenter that shows the windows. Chosen when the layer starts: the setting
// ZEM_WINDOWS "x11" or "headless" (letters in either case); unset, X11 when DISPLAY is set. The
// headless presenter shows nothing: input comes from the input script on a virtual clock. The
// X11 one shows each visible top-level window as an X window at its screen rectangle, pushes the
// layer's pixels after each dispatch that changed them, and turns the X input into the input the
// script's lines make; its clock and Sleep are real. Xlib is loaded only when a display is used.
#pragma once
#include "win32/types.h"

enum class W32Presenter { Headless, X11 };
W32Presenter w32_presenter();

// Starts the window system: with X11 the display is opened here (otherwise when the first window
// shows). FALSE when it cannot be, the last error ERROR_NO_DISPLAY and the reason in
// w32_start_error(): "Cannot open display :5", a visual that is not 24-bit TrueColor, a missing
// library, or a ZEM_WINDOWS that names no presenter. TRUE at once when already started.
BOOL w32_start();
const char* w32_start_error();

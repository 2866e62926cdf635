// A command-like program on the window layer: starts as the commands do, opens a window
// "Probe" with a button and waits for input. Each click prints "CLICK"; after as many clicks as
// W32PROBE_CLICKS says (default 1) it ends normally. A wait that nothing serves ends it "FATAL".
#include <cstdio>
#include <cstdlib>

#include "aexit/aexit.h"
#include "aexit/startup.h"
#include "argsys/argsys.h"
#include "mobase/base.h"
#include "win32/control.h"
#include "win32/message.h"
#include "win32/window.h"

namespace {

int g_left = 1;

LRESULT probe_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND && LOWORD(w) == 1) {
    std::puts("CLICK");
    std::fflush(stdout);
    if (--g_left <= 0) AEXFIN();
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  aenter2();
  ARGRCV();
  if (const char* n = std::getenv("W32PROBE_CLICKS")) g_left = std::atoi(n);
  WNDCLASSA wc{};
  wc.lpfnWndProc = probe_proc;
  wc.lpszClassName = "ProbeClass";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "ProbeClass", "Probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
  CreateWindowExA(0, "Button", "Go", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, main,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(1)), nullptr, nullptr);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  AEXFIN();
}

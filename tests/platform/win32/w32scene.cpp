// A test host of the presenters: a top-level window "Scene" with lines, a filled polygon, text
// and a push button.
//   w32scene png FILE   draws the scene headless and writes the window's picture to FILE;
//   w32scene show       starts the window system (ZEM_WINDOWS says which presenter), shows the
//                       scene and reports on standard output: "window L T R B" and "client X Y"
//                       (screen coordinates) once shown, then "down X Y" and "up X Y" for the
//                       left button in the scene's client area, "char N" for each character
//                       typed, "moved L T R B" and "sized L T R B" when the window moves or is
//                       resized, "clicked" for the button and "close" for a close request,
//                       after which it ends.
#include <cstdio>
#include <cstring>
#include <string>

#include "win32/control.h"
#include "win32/dc.h"
#include "win32/font.h"
#include "win32/message.h"
#include "win32/metrics.h"
#include "win32/picture.h"
#include "win32/presenter.h"
#include "win32/script.h"
#include "win32/window.h"

// The X library keeps some of what it allocates for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\nleak:libxcb.so\n"; }

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
  HPEN wide = CreatePen(PS_SOLID, 4, RGB(0, 90, 200));
  HBRUSH green = CreateSolidBrush(RGB(40, 170, 60));
  HGDIOBJ oldPen = SelectObject(dc, red);
  HGDIOBJ oldBrush = SelectObject(dc, green);
  for (int i = 0; i < 5; ++i) {
    MoveToEx(dc, 10, 10 + 6 * i, nullptr);
    LineTo(dc, 120, 30 + 12 * i);
  }
  SelectObject(dc, wide);
  const POINT zig[] = {{10, 110}, {40, 80}, {70, 120}, {100, 84}};
  Polyline(dc, zig, 4);
  SelectObject(dc, GetStockObject(NULL_PEN));
  const POINT star[] = {{180, 8}, {200, 70}, {140, 30}, {220, 30}, {160, 70}};
  Polygon(dc, star, 5);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TextOutA(dc, 10, 128, "Morvane 7.1.2", 13);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(red);
  DeleteObject(wide);
  DeleteObject(green);
  EndPaint(h, &ps);
}

bool g_report = false;

LRESULT scene_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_PAINT: paint(h); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      if (g_report) say(std::string(m == WM_LBUTTONDOWN ? "down " : "up ") + std::to_string(GET_X_LPARAM(l)) + " " + std::to_string(GET_Y_LPARAM(l)));
      return 0;
    case WM_CHAR:
      if (g_report) say("char " + std::to_string(w));
      return 0;
    case WM_SIZE:
    case WM_MOVE:
      if (g_report) {
        RECT r;
        GetWindowRect(h, &r);
        say((m == WM_MOVE ? "moved " : "sized ") + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
            std::to_string(r.right) + " " + std::to_string(r.bottom));
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == 7 && HIWORD(w) == BN_CLICKED && g_report) say("clicked");
      return 0;
    case WM_CLOSE:
      if (g_report) say("close");
      DestroyWindow(h);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(h, m, w, l);
  }
}

HWND scene() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = scene_proc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = "SceneClass";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "SceneClass", "Scene", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 30, 240, 190,
                           nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Button", "Push", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 150, 110, 70, 26, h,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(7)), nullptr, nullptr);
  SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "png" && argc > 2) {
    HWND h = scene();
    w32_pump_until_idle();
    std::string error;
    if (!w32_write_png(w32_window_picture(h), argv[2], &error)) {
      std::fprintf(stderr, "w32scene: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (mode != "show") {
    std::fprintf(stderr, "usage: w32scene png FILE | w32scene show\n");
    return 2;
  }
  if (!w32_start()) {
    say(std::string("start failed: ") + w32_start_error());
    return 3;
  }
  HWND h = scene();
  RECT r;
  GetWindowRect(h, &r);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  say("window " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom));
  say("client " + std::to_string(o.x) + " " + std::to_string(o.y));
  g_report = true;
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}

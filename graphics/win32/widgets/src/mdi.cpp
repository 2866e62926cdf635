// The MDI frame and the system metrics.
#include "widgets/mdi.h"

#include "driver/sysmode.h"
#include "widgets/pick.h"
#include "widgets/services.h"
#include "win32/cursor.h"
#include "win32/dialog.h"
#include "win32/kernel.h"
#include "win32/menu.h"
#include "win32/message.h"
#include "win32/metrics.h"
#include "win32/resource.h"
#include "win32/window.h"
#include "xlib/error.h"
#include "xlib/window.h"

namespace {

// Builds and runs the MDI frame and reads window measurements from the system. mdi_create_frame
// loads the menu, registers the class, then makes the frame and the client window inside it, and
// keeps the handles in g. Menu commands become picks for the owner dialog when there is one;
// otherwise the frame procedure carries them out. Closing goes through mdi_destroy_frame, whose
// destroy call re-enters the frame procedure with WM_DESTROY before the empty pick is posted.
const char* const kSource = "graphics/win32/widgets/mdidlg";
const char* const kClass = "MOMDIClass";

struct FrameState {
  HWND frame = nullptr;
  HWND client = nullptr;
  // 0 means that no dialog owns the menu and the frame acts on its commands itself.
  int32_t owner = 0;
  HMENU menu = nullptr;
};
FrameState g;

// DefFrameProcA needs the client window as well as the frame, so g.client must stay valid until
// the default handling is done.
LRESULT frame_default(HWND frame, UINT m, WPARAM w, LPARAM l) { return DefFrameProcA(frame, g.client, m, w, l); }

int16_t metric(int index) { return static_cast<int16_t>(GetSystemMetrics(index)); }

}  // namespace

int16_t mdi_register_class() {
  HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSA existing;
  // A class outlives its windows, so a frame created again after a destroy finds it here;
  // registering it twice would fail.
  if (GetClassInfoA(module, kClass, &existing)) return 1;
  WNDCLASSA wc{};
  wc.style = 0;
  wc.lpfnWndProc = mdi_frame_proc;
  wc.hInstance = module;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Win32 takes a system colour index plus 1 as a brush, which keeps index 0 apart from a null
  // brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_SCROLLBAR + 1));
  wc.lpszMenuName = "MainMenu";
  wc.lpszClassName = kClass;
  if (!RegisterClassA(&wc)) report_api_error(kSource, __LINE__, "RegisterClass", GetLastError());
  return 1;
}

int16_t mdi_create_frame() {
  if (get_mdi_app() == 0 || g.frame) return 1;
  // GetModuleHandleA does not load anything: the resource module must already be in the process.
  g.menu = LoadMenuA(GetModuleHandleA("mozemres"), MAKEINTRESOURCEA(115));
  int16_t s = mdi_register_class();
  if (s != 1) return s;
  RECT r{0, 0, 1000, 700};
  HWND frame = xl_create_window(kClass, "Morvane", WS_OVERLAPPEDWINDOW, &r, nullptr, g.menu);
  if (!frame) return 0;
  RECT c{0, 0, 0, 0};
  GetClientRect(frame, &c);
  // The submenu at position 3, counted from 0, receives the list of child windows, whose ids start
  // at 1.
  CLIENTCREATESTRUCT ccs{GetSubMenu(g.menu, 3), 1};
  HWND client = CreateWindowExA(0, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | MDIS_ALLCHILDSTYLES,
                                c.left, c.top, c.right - c.left, c.bottom - c.top, frame, nullptr,
                                GetModuleHandleA(nullptr), &ccs);
  if (!client) {
    // The new frame is taken down again and its handle was never stored, so a later call can start
    // afresh.
    DestroyWindow(frame);
    return 0;
  }
  g.frame = frame;
  g.client = client;
  ShowWindow(frame, SW_SHOWDEFAULT);
  return 1;
}

int16_t mdi_destroy_frame() {
  int16_t s = xl_destroy_window(g.frame);
  // On failure the state is kept and no pick is posted.
  if (s != 1) return s;
  g.frame = nullptr;
  g.client = nullptr;
  g.owner = 0;
  dlg_post_pick(0, 0, 0);
  return 1;
}

int16_t mdi_set_frame_menu(int32_t dialog, HMENU menu) {
  int16_t s = xl_set_menu(g.frame, menu);
  // The owner changes once the menu is really in place, so commands never go to a dialog whose
  // menu was refused.
  if (s == 1) g.owner = dialog;
  return s;
}

int16_t mdi_restore_frame_menu() { return mdi_set_frame_menu(0, g.menu); }
HWND mdi_frame_window() { return g.frame; }
void mdi_set_frame_window(HWND w) { g.frame = w; }
HWND mdi_client_window() { return g.client; }
void mdi_set_client_window(HWND w) { g.client = w; }
int32_t mdi_menu_owner() { return g.owner; }
void mdi_set_menu_owner(int32_t dialog) { g.owner = dialog; }
HMENU mdi_frame_menu() { return g.menu; }

void mdi_post_command(WPARAM command) {
  int16_t id = static_cast<int16_t>(command & 0xFFFF);
  // Keeps these ids apart as negative picks: 25010 is posted as -10.
  if (id > 25000) id = static_cast<int16_t>(25000 - id);
  dlg_post_pick(g.owner, id, 1001);
}

LRESULT mdi_frame_proc(HWND frame, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_DESTROY:
      g.frame = nullptr;
      g.owner = 0;
      {
        // The default handling still reads g.client, so that handle is cleared after it.
        LRESULT r = frame_default(frame, m, w, l);
        g.client = nullptr;
        return r;
      }
    case WM_SIZE: {
      RECT r{0, 0, 0, 0};
      GetClientRect(frame, &r);
      // A client rectangle starts at 0,0, so right and bottom serve as width and height. The
      // default handling, which would size the client itself, is skipped.
      SetWindowPos(g.client, HWND_BOTTOM, r.left, r.top, r.right, r.bottom, 0);
      return 1;
    }
    case WM_CLOSE:
      mdi_destroy_frame();
      return 0;
    case WM_COMMAND:
      // With an owner, even ids such as 1001 or 4002 go out as picks and are not acted on here.
      if (g.owner != 0) {
        mdi_post_command(w);
      } else {
        switch (LOWORD(w)) {
          case 1001:
            SendMessageA(g.client, WM_MDICASCADE, 0, 0);
            break;
          case 1002:
            SendMessageA(g.client, WM_MDITILE, 1, 0);
            break;
          case 4001:
            WinHelpA(frame, "", HELP_CONTENTS, 0);
            break;
          case 4002:
            xl_dialog_box(frame, 118, mdi_about_proc);
            break;
          case 40013:
            mdi_destroy_frame();
            break;
          default:
            break;
        }
      }
      // The default procedure must see the command too, since it activates a child window chosen
      // from the window list.
      return frame_default(frame, m, w, l);
    default:
      return frame_default(frame, m, w, l);
  }
}

INT_PTR mdi_about_proc(HWND dialog, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) {
    xl_center_window(dialog);
    return TRUE;
  }
  // Command 1 is the standard OK button, which Enter also triggers; the second test covers the
  // system menu's close.
  if ((m == WM_COMMAND && LOWORD(w) == 1) || (m == WM_SYSCOMMAND && w == SC_CLOSE)) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  return FALSE;
}

int16_t sys_screen_size(int16_t* width, int16_t* height) {
  *width = metric(SM_CXSCREEN);
  *height = metric(SM_CYSCREEN);
  return 1;
}
int16_t sys_dialog_frame_size(int16_t* width, int16_t* height) {
  *width = metric(SM_CXDLGFRAME);
  *height = metric(SM_CYDLGFRAME);
  return 1;
}
int16_t sys_frame_size(int16_t* width, int16_t* height) {
  *width = metric(SM_CXFRAME);
  *height = metric(SM_CYFRAME);
  return 1;
}
int16_t sys_caption_height(int16_t* height) {
  *height = metric(SM_CYCAPTION);
  return 1;
}
int16_t sys_menu_height(int16_t* height) {
  *height = metric(SM_CYMENU);
  return 1;
}

int16_t sys_new_shell() {
  OSVERSIONINFOA v{};
  // The structure's size in bytes, five 4-byte fields and 128 characters, must be set before the
  // call.
  v.dwOSVersionInfoSize = 148;
  if (!GetVersionExA(&v)) return 0;
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return 1;
  // Later NT versions, such as major version 5, give 0.
  return v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 4 ? 1 : 0;
}

// Window services: texts, menus, dialogs, parents, cursors, scroll bars, centring and fonts.
#include "widgets/services.h"

#include <cstring>

#include "win32/control.h"
#include "win32/cursor.h"
#include "win32/dc.h"
#include "win32/dialog.h"
#include "win32/font.h"
#include "win32/kernel.h"
#include "win32/menu.h"
#include "win32/message.h"
#include "win32/metrics.h"
#include "win32/window.h"
#include "xlib/error.h"
#include "xlib/message.h"
#include "xlib/window.h"

namespace {

// Wraps Win32 calls for the widgets so that failures are reported in one way and results come back
// as 16-bit values. Most reported calls pass through checked, which needs the source name and line
// of the caller; the constants here supply the names. Dialog templates and numbered cursors come
// from the module that resources() finds. The font functions borrow a device context, and put back
// the earlier font before releasing it.
const char* const kSettext = "graphics/win32/widgets/settext";
const char* const kMenu = "graphics/win32/widgets/menu";
const char* const kDialog = "graphics/win32/widgets/dialog";
const char* const kParent = "graphics/win32/widgets/parent";
const char* const kCursor = "graphics/win32/widgets/cursor";
const char* const kScrollbar = "graphics/win32/widgets/scrollbar";
const char* const kCenter = "graphics/win32/widgets/center";

// The line is a parameter because __LINE__ in here would name this helper instead of the failing
// call.
int16_t checked(BOOL ok, const char* source, int line, const char* call) {
  if (!ok) report_api_error(source, line, call, GetLastError());
  return static_cast<int16_t>(ok & 0xFFFF);
}

// Finds the module without loading it, so it must be in the process before dialogs or cursors are
// asked for.
HMODULE resources() { return GetModuleHandleA("mozemres"); }

HCURSOR standard_cursor(LPCSTR id, int line) {
  HCURSOR c = LoadCursorA(nullptr, id);
  if (!c) report_api_error(kCursor, line, "LoadCursor", GetLastError());
  // After a failed load c is null, and SetCursor then takes the cursor off the screen; the
  // previous one is still returned.
  return SetCursor(c);
}

}  // namespace

void xl_set_dlg_item_text(HWND dialog, int16_t item, const char* text) {
  checked(SetDlgItemTextA(dialog, item, text), kSettext, __LINE__, "SetDlgItemText");
}

int16_t xl_set_window_text(HWND window, const char* text) {
  return checked(SetWindowTextA(window, text), kSettext, __LINE__, "SetWindowText");
}

void xl_limit_text(HWND edit, int16_t n) { msg_send(edit, EM_LIMITTEXT, static_cast<WPARAM>(n), 0); }

void xl_check_menu_command(HWND window, UINT command, int flag) {
  CheckMenuItem(GetMenu(window), command, MF_BYCOMMAND | (flag != 0 ? MF_CHECKED : MF_UNCHECKED));
}

void xl_enable_menu_command(HWND window, UINT command, int flag) {
  // A window without a menu is passed over silently.
  if (HMENU m = GetMenu(window)) EnableMenuItem(m, command, MF_BYCOMMAND | (flag != 0 ? MF_ENABLED : MF_GRAYED));
}

void xl_enable_menu_position(HWND window, UINT position, int flag) {
  if (HMENU m = GetMenu(window)) EnableMenuItem(m, position, MF_BYPOSITION | (flag != 0 ? MF_ENABLED : MF_GRAYED));
}

int16_t xl_rename_menu_command(HWND window, UINT command, const char* text) {
  // The command is given twice: first to find the entry, then as the id it keeps under the new
  // text.
  return checked(ModifyMenuA(GetMenu(window), command, MF_BYCOMMAND | MF_STRING, command, text), kMenu, __LINE__,
                 "ModifyMenu");
}

int16_t xl_rename_menu_position(HWND window, UINT position, const char* text) {
  HMENU m = GetMenu(window);
  if (!m) return 0;
  // The entry is given id 0, so afterwards it is reached by position and not by an earlier command
  // id.
  return checked(ModifyMenuA(m, position, MF_BYPOSITION | MF_STRING, 0, text), kMenu, __LINE__, "ModifyMenu");
}

int16_t xl_menu_command_checked(HWND window, UINT command) {
  // A missing entry yields -1 from GetMenuState, which also differs from MF_CHECKED and gives 0.
  return GetMenuState(GetMenu(window), command, MF_BYCOMMAND) == MF_CHECKED ? 1 : 0;
}

int16_t xl_set_menu(HWND window, HMENU menu) { return checked(SetMenu(window, menu), kMenu, __LINE__, "SetMenu"); }

int16_t xl_destroy_menu(HMENU menu) {
  if (!menu) return 0;
  return checked(DestroyMenu(menu), kMenu, __LINE__, "DestroyMenu");
}

int16_t xl_delete_menu_item(HWND window, UINT command) {
  HMENU m = GetMenu(window);
  if (!m) return 0;
  return checked(DeleteMenu(m, command, MF_BYCOMMAND), kMenu, __LINE__, "DeleteMenu");
}

int16_t xl_enable_close(HWND window, int flag) {
  // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE would
  // reset it to the default.
  EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | (flag != 0 ? MF_ENABLED : MF_GRAYED));
  return 1;
}

INT_PTR xl_dialog_box(HWND owner, int templateId, DLGPROC procedure) {
  // Runs modally and returns the value the procedure passed to EndDialog; -1 stands for a failed
  // creation, so a procedure should not end with it.
  INT_PTR r = DialogBoxParamA(resources(), MAKEINTRESOURCEA(static_cast<WORD>(templateId)), owner, procedure, 0);
  if (r == -1) report_api_error(kDialog, __LINE__, "DialogBox", GetLastError());
  return r;
}

HWND xl_create_dialog(HWND owner, int templateId, DLGPROC procedure) {
  // Returns at once with a modeless dialog, or null on failure, which is not reported here.
  return CreateDialogParamA(resources(), MAKEINTRESOURCEA(static_cast<WORD>(templateId)), owner, procedure, 0);
}

BOOL xl_end_dialog(HWND dialog, int16_t result) { return EndDialog(dialog, result); }

int16_t xl_destroy_window(HWND window) {
  return checked(DestroyWindow(window), kDialog, __LINE__, "DestroyWindow");
}

// Exactly 1 shows the window and other values hide it. The result tells whether it was visible
// before, not whether the call worked.
BOOL xl_show_window(HWND window, int flag) { return ShowWindow(window, flag == 1 ? SW_SHOW : SW_HIDE); }

HWND xl_get_parent(HWND window) {
  HWND p = GetParent(window);
  // A top-level window without an owner also has no parent, and is reported like a failure.
  if (!p) report_api_error(kParent, __LINE__, "GetParent", GetLastError());
  return p;
}

HCURSOR xl_arrow_cursor() { return standard_cursor(IDC_ARROW, __LINE__); }
HCURSOR xl_wait_cursor() { return standard_cursor(IDC_WAIT, __LINE__); }

int16_t xl_load_cursor(int16_t id, HCURSOR* cursor) {
  *cursor = LoadCursorA(resources(), MAKEINTRESOURCEA(static_cast<WORD>(id)));
  if (!*cursor) report_api_error(kCursor, __LINE__, "LoadCursor", GetLastError());
  return 1;
}

int16_t xl_set_cursor(HCURSOR cursor) {
  if (!cursor) return 0;
  SetCursor(cursor);
  return 1;
}

int16_t xl_get_cursor_pos(POINT* point) { return checked(GetCursorPos(point), kCursor, __LINE__, "GetCursorPos"); }

int16_t xl_set_cursor_pos(int16_t x, int16_t y) {
  return checked(SetCursorPos(x, y), kCursor, __LINE__, "SetCursorPos");
}

int16_t xl_set_scroll_control_range(HWND bar, int minimum, int maximum) {
  return checked(SetScrollRange(bar, SB_CTL, minimum, maximum, TRUE), kScrollbar, __LINE__, "SetScrollRange");
}

int16_t xl_set_scroll_control_pos(HWND bar, int position) {
  // The result is the previous position, where 0 is an ordinary value, so it is not checked as a
  // failure.
  SetScrollPos(bar, SB_CTL, position, TRUE);
  return 1;
}

void xl_enable_scroll_arrows(HWND bar, int flag) {
  // Posted rather than sent, so the arrows change when the bar's thread next handles its messages.
  PostMessageA(bar, SBM_ENABLE_ARROWS, flag == 1 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH, 0);
}

int16_t xl_set_scroll_range(HWND window, int vertical, int16_t minimum, int16_t maximum) {
  checked(SetScrollRange(window, vertical == 1 ? SB_VERT : SB_HORZ, minimum, maximum, TRUE), kScrollbar, __LINE__,
          "SetScrollRange");
  // Gives 1 even after a reported failure, unlike xl_set_scroll_control_range.
  return 1;
}

int16_t xl_set_scroll_pos(HWND window, int vertical, int16_t position) {
  SetScrollPos(window, vertical == 1 ? SB_VERT : SB_HORZ, position, TRUE);
  return 1;
}

int16_t xl_center_window(HWND window) {
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  HWND reference = GetWindow(window, GW_OWNER);
  if (!reference) reference = GetDesktopWindow();
  int refX = 0, refY = 0, refW = 0, refH = 0;
  // If there is no valid reference, its rectangle stays zero; the position computed from it turns
  // negative for a window of ordinary size, and the screen is used instead.
  if (IsWindow(reference)) {
    RECT r{0, 0, 0, 0};
    checked(GetWindowRect(reference, &r), kCenter, __LINE__, "GetWindowRect");
    refX = r.left;
    refY = r.top;
    refW = r.right - r.left;
    refH = r.bottom - r.top;
  }
  RECT own{0, 0, 0, 0};
  checked(GetWindowRect(window, &own), kCenter, __LINE__, "GetWindowRect");
  int w = own.right - own.left, h = own.bottom - own.top;
  // An 800 by 600 owner at 100,50 puts a 400 by 300 window at 300,200.
  int x = (refW - w) / 2 + refX, y = (refH - h) / 2 + refY;
  // One edge off the screen is enough to drop the owner in both directions. A 400 by 300 window
  // over a 200 by 100 owner at 0,0 gives x -100, so on a 1024 by 768 screen it goes to 312,234.
  if (x < 0 || y < 0 || x + w > screenW || y + h > screenH) {
    x = (screenW - w) / 2;
    y = (screenH - h) / 2;
  }
  return checked(MoveWindow(window, x, y, w, h, TRUE), kCenter, __LINE__, "MoveWindow");
}

int16_t xl_set_font(HWND window, HFONT* font) {
  // FALSE leaves the repaint to the caller, while xl_set_item_font redraws the item at once.
  msg_send(window, WM_SETFONT, reinterpret_cast<WPARAM>(*font), FALSE);
  return 1;
}

void xl_set_item_font(HWND dialog, HFONT* font, int16_t item) {
  SendDlgItemMessageA(dialog, item, WM_SETFONT, reinterpret_cast<WPARAM>(*font), TRUE);
}

HFONT xl_fixed_font_copy(HFONT* font) {
  LOGFONTA lf{};
  // Copies the stock font's description into a new font that the caller owns and can pass to
  // xl_delete_font.
  GetObjectA(GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf);
  *font = CreateFontIndirectA(&lf);
  return *font;
}

HFONT xl_create_font(HWND window, const char* face, int points) {
  HDC dc = GetDC(window);
  LOGFONTA lf{};
  // The minus sign asks for character height rather than cell height. 10 points at 96 dots per
  // inch give 960 / 72, rounded to 13, hence -13.
  lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = FW_BOLD;
  // Copies at most 31 characters into the zeroed structure, so the name stays terminated. A longer
  // face cannot match the name read back below and ends in null.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&lf);
  if (font) {
    HGDIOBJ previous = SelectObject(dc, font);
    if (!previous) {
      DeleteObject(font);
      font = nullptr;
    } else {
      char selected[LF_FACESIZE + 1] = {};
      GetTextFaceA(dc, LF_FACESIZE, selected);
      // The old font goes back before the comparison, because a font must not be deleted while it
      // is selected.
      SelectObject(dc, previous);
      if (std::strcmp(selected, face) != 0) {
        DeleteObject(font);
        font = nullptr;
      }
    }
  }
  ReleaseDC(window, dc);
  return font;
}

// The handle value stays in *font, so the caller must not use it again after a successful delete.
int16_t xl_delete_font(HFONT* font) { return static_cast<int16_t>(DeleteObject(*font)); }

// A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
// height: with a base of 8 by 16, 80 pixels across become 40 units and 32 down become 16.
void xl_px_to_dlu(int baseWidth, int baseHeight, const RECT* in, RECT* out) {
  *out = RECT{MulDiv(in->left, 4, baseWidth), MulDiv(in->top, 8, baseHeight), MulDiv(in->right, 4, baseWidth),
              MulDiv(in->bottom, 8, baseHeight)};
}

// MulDiv rounds to the nearest integer, so a round trip can shift a value: at base width 7, 10
// pixels become 6 units and come back as 11.
void xl_dlu_to_px(int baseWidth, int baseHeight, const RECT* in, RECT* out) {
  *out = RECT{MulDiv(in->left, baseWidth, 4), MulDiv(in->top, baseHeight, 8), MulDiv(in->right, baseWidth, 4),
              MulDiv(in->bottom, baseHeight, 8)};
}

int16_t xl_text_metrics(HWND window, HFONT font, int16_t* width, int16_t* height) {
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // Despite its name, this bit is set for fonts of variable pitch, so those are measured and
  // fixed-pitch ones use the average from the metrics.
  if (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    SIZE extent{0, 0};
    // The extent of the 52 letters is divided by 26 and then halved with rounding: 390 pixels give
    // 15, then 16 / 2 = 8.
    GetTextExtentPoint32A(dc, kLetters, 52, &extent);
    *width = static_cast<int16_t>((extent.cx / 26 + 1) / 2);
  } else {
    *width = static_cast<int16_t>(tm.tmAveCharWidth);
  }
  // previous is null when the font could not be selected; the figures then describe the font
  // already in the device context.
  if (previous) SelectObject(dc, previous);
  ReleaseDC(window, dc);
  *height = static_cast<int16_t>(tm.tmHeight);
  return 1;
}

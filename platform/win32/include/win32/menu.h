// Window layer: menus (bars, pop-ups, the system menu), their state bits, tracking, and
// accelerator tables.
#pragma once
#include "win32/types.h"

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_SEPARATOR = 0x0800;
// In resource tables only: the last item of its level.
constexpr UINT MF_END = 0x0080;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its pop-ups; FALSE for a handle that is not a live menu.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// MF_POPUP: `item` is a pop-up handle. MF_GRAYED also sets MF_DISABLED, as greying always does.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
// Replaces text and id (or pop-up) of the item.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
// Removes the item; a pop-up it holds is destroyed (DeleteMenu) or kept (RemoveMenu).
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// By command the pop-ups are searched depth first; by position only the given level. Returns
// the previous MF_GRAYED|MF_DISABLED bits, or -1 when there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Returns the previous check state (MF_CHECKED or 0), or -1.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// State bits: greyed gives MF_GRAYED|MF_DISABLED, checked and enabled exactly MF_CHECKED, a
// pop-up entry MF_POPUP with its item count in the high byte; -1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);

// The bar of a top-level window is non-client area: SetMenu(null) removes it and the client
// area grows. The old bar is not destroyed.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// The window's own copy of the system menu (Restore, Move, Size, Minimize, Maximize, a
// separator, Close); `revert` TRUE puts the default back and returns null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Screen rectangle of item `item` of the window's bar (laid out on one line with the menu
// font) or of an open pop-up; FALSE and an empty rectangle past the last item.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* out);

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;
// Modal: the pop-up is a window tracked by pointer and keys, or answered by the script's
// "answer". A choice posts WM_COMMAND(id, 0, 0) to the owner and gives non-zero (the id with
// TPM_RETURNCMD); a cancel or a greyed answer gives 0.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* unused);

// Accelerators.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// When the key-down matches an entry (key plus the Shift, Ctrl and Alt state), sends
// WM_COMMAND(MAKEWPARAM(id, 1), 0) to hwnd and returns non-zero; the key then gives no
// WM_CHAR. Greyed menu items do not block an accelerator. Null hwnd or table: 0.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, MSG* msg);

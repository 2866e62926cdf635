// Window layer: cursors (the current one observable), the virtual pointer, and icons (.ico files
// only).
#pragma once
#include "win32/types.h"

inline LPCSTR const IDC_ARROW = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDC_UPARROW = MAKEINTRESOURCEA(32516);
inline LPCSTR const IDC_SIZEALL = MAKEINTRESOURCEA(32646);
inline LPCSTR const IDC_NO = MAKEINTRESOURCEA(32648);
inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDI_HAND = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDI_ASTERISK = MAKEINTRESOURCEA(32516);

// One shared handle per cursor (the same every time); null for an unknown id.
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
// Returns the previous cursor; null leaves it unchanged.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The virtual pointer in screen coordinates. SetCursorPos sends WM_SETCURSOR and posts
// WM_MOUSEMOVE to the window under the new position.
BOOL GetCursorPos(POINT* out);
BOOL SetCursorPos(int x, int y);

HICON LoadIconA(HINSTANCE module, LPCSTR name);
// The icon at `index` of an .ico file (index -1: how many it holds). 0 when the file holds no
// icon; 1 when it is not an icon file (program files of the original platform do not exist).
HICON ExtractIconA(HINSTANCE module, LPCSTR file, UINT index);
BOOL DestroyIcon(HICON icon);
// At its own size (32 x 32 unless read so from a file): transparent pixels leave the surface,
// inverting ones invert it, the others are set.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// Size and hotspot of an icon or cursor.
struct W32IconInfo {
  int width, height;
  int hotX, hotY;
  bool cursor;
  WORD resourceId;  // 0 for one read from a file
};
BOOL w32_icon_info(HICON icon, W32IconInfo* out);

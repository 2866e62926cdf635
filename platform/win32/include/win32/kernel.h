// Window layer: kernel services (last error and its texts, memory blocks, modules, version,
// virtual sleep, MulDiv, beeps and help).
#pragma once
#include "win32/types.h"

// Error codes the layer sets. Texts come from FormatMessageA.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_INVALID_CURSOR_HANDLE = 1402;
constexpr DWORD ERROR_INVALID_ACCEL_HANDLE = 1403;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_INVALID_ICON_HANDLE = 1414;
constexpr DWORD ERROR_WINDOW_NOT_DIALOG = 1420;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
constexpr DWORD ERROR_TIMER_NOT_FOUND = 1436;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
// The layer's own: the input script, the font catalogue and the presenter.
constexpr DWORD ERROR_INPUT_SCRIPT_EXHAUSTED = 0x20000001;
constexpr DWORD ERROR_NO_INPUT_SCRIPT = 0x20000002;
constexpr DWORD ERROR_INPUT_SCRIPT_LINE = 0x20000003;
constexpr DWORD ERROR_FONT_FILE_MISSING = 0x20000004;
// The presenter (win32/presenter.h): no display, a visual it cannot show, a library missing.
constexpr DWORD ERROR_NO_DISPLAY = 0x20000005;

DWORD GetLastError();
void SetLastError(DWORD code);

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x00FF;
constexpr DWORD LANG_USER_DEFAULT = 0x0400;
// The text of one of the layer's codes, lines broken at the width in the low byte of the flags
// (0: no breaking) with "\r\n". With FORMAT_MESSAGE_ALLOCATE_BUFFER `buffer` is a char**
// receiving a block to give back with LocalFree. Returns the characters written, 0 for a code
// the layer does not know or a buffer too small.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD code, DWORD language, LPSTR buffer, DWORD size,
                     void* arguments);

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
// Blocks that are not cleared unless asked; a size of 0 gives a unique minimal block. LocalFree
// and GlobalFree return null on success and the block itself for a block they did not hand out.
HLOCAL LocalAlloc(UINT flags, size_t bytes);
HLOCAL LocalFree(HLOCAL block);
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);

// Modules: null names the program, "mozemres" the resource library (letters in either case).
HMODULE GetModuleHandleA(LPCSTR name);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);
// NT platform, version 4.0, unless w32_set_version says otherwise. The size field must be 148.
BOOL GetVersionExA(OSVERSIONINFOA* info);

// Advances the virtual clock (really waits when the X11 presenter shows the windows).
void Sleep(DWORD ms);
// The clock in milliseconds: virtual, or real under the X11 presenter.
DWORD GetTickCount();
// round(a * b / c) with a 64-bit intermediate, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// Counted, silent.
BOOL MessageBeep(UINT type);
constexpr UINT HELP_CONTENTS = 0x0003;
// Logged, nothing shown; TRUE.
BOOL WinHelpA(HWND hwnd, LPCSTR file, UINT command, ULONG_PTR data);

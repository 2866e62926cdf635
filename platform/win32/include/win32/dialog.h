// Window layer: dialogs from templates (modal and modeless), the dialog manager's keys, dialog
// items by id, and message boxes.
#pragma once
#include "win32/types.h"

constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CENTER = 0x0800;
constexpr INT_PTR IDOK = 1;
constexpr INT_PTR IDCANCEL = 2;
constexpr INT_PTR IDABORT = 3;
constexpr INT_PTR IDRETRY = 4;
constexpr INT_PTR IDIGNORE = 5;
constexpr INT_PTR IDYES = 6;
constexpr INT_PTR IDNO = 7;
constexpr UINT DM_GETDEFID = 0x0400;
constexpr UINT DM_SETDEFID = 0x0401;
constexpr WORD DC_HASDEFID = 0x534B;
// Dialog window data: the procedure's message result, the procedure, a user value.
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;

// Modal: builds the template (positions in dialog units of its font), sends WM_INITDIALOG,
// disables the owner and runs its own loop until the procedure calls EndDialog; returns the
// EndDialog value, -1 when the template is missing or the input runs out.
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
// Modeless: builds it, sends WM_INITDIALOG and returns the window (null on failure).
HWND CreateDialogParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
// Ends a modal dialog's loop with the result; destroys a modeless dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The procedure behind the dialog class: the dialog's procedure first, then the defaults
// (WM_CLOSE gives IDCANCEL, DM_GETDEFID, focus kept across deactivation).
LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// For a message of the dialog or its controls: Tab and Shift+Tab move among WS_TABSTOP
// controls, arrows within a WS_GROUP run, Enter presses the focused push button or the default
// one (IDOK without one), Esc gives IDCANCEL; everything else is translated and dispatched.
// TRUE when it took the message.
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units of the dialog's font to pixels.
BOOL MapDialogRect(HWND dialog, RECT* r);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
// BST_UNCHECKED for an id that does not exist.
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;
// A dialog of the layer that takes the script's answer when one is waiting ("answer"), and
// otherwise its first button (Yes or OK) at once. The text and the answer are logged on
// standard error and in the message-box log of win32/inspect.h.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

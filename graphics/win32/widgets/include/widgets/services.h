// Window layer: the services the widgets share: window and item texts, menu entries, dialogs
// from templates and destruction, parents, cursors, scroll bars, centring, fonts and dialog
// units. A reported call that fails goes to report_api_error (the name in the comment) and the
// service returns the call's result in 16 bits (1 success, 0 after a reported failure).
#pragma once
#include <cstdint>

#include "win32/types.h"

// Texts.
void xl_set_dlg_item_text(HWND dialog, int16_t item, const char* text);  // "SetDlgItemText"
int16_t xl_set_window_text(HWND window, const char* text);              // "SetWindowText"
void xl_limit_text(HWND edit, int16_t n);

// Menu entries of a window's menu.
void xl_check_menu_command(HWND window, UINT command, int flag);
void xl_enable_menu_command(HWND window, UINT command, int flag);
void xl_enable_menu_position(HWND window, UINT position, int flag);
int16_t xl_rename_menu_command(HWND window, UINT command, const char* text);    // "ModifyMenu"
int16_t xl_rename_menu_position(HWND window, UINT position, const char* text);  // "ModifyMenu"
// 1 only when the state is exactly checked (a checked, greyed entry gives 0).
int16_t xl_menu_command_checked(HWND window, UINT command);
int16_t xl_set_menu(HWND window, HMENU menu);      // "SetMenu"
int16_t xl_destroy_menu(HMENU menu);               // "DestroyMenu"; 0 for null
int16_t xl_delete_menu_item(HWND window, UINT command);  // "DeleteMenu"; 0 without a menu
int16_t xl_enable_close(HWND window, int flag);

// Dialogs from the resource library's templates, and windows.
INT_PTR xl_dialog_box(HWND owner, int templateId, DLGPROC procedure);  // "DialogBox" when -1
HWND xl_create_dialog(HWND owner, int templateId, DLGPROC procedure);
BOOL xl_end_dialog(HWND dialog, int16_t result);
int16_t xl_destroy_window(HWND window);  // "DestroyWindow"
BOOL xl_show_window(HWND window, int flag);
HWND xl_get_parent(HWND window);  // "GetParent" when null

// Cursors.
HCURSOR xl_arrow_cursor();  // "LoadCursor"; the previous cursor
HCURSOR xl_wait_cursor();
// Always 1; a cursor that cannot be loaded leaves *cursor null.
int16_t xl_load_cursor(int16_t id, HCURSOR* cursor);
// 0 for a null cursor (the cursor is left as it is).
int16_t xl_set_cursor(HCURSOR cursor);
int16_t xl_get_cursor_pos(POINT* point);       // "GetCursorPos"
int16_t xl_set_cursor_pos(int16_t x, int16_t y);  // "SetCursorPos"

// Scroll bars.
int16_t xl_set_scroll_control_range(HWND bar, int minimum, int maximum);  // "SetScrollRange"
int16_t xl_set_scroll_control_pos(HWND bar, int position);
void xl_enable_scroll_arrows(HWND bar, int flag);
int16_t xl_set_scroll_range(HWND window, int vertical, int16_t minimum, int16_t maximum);
int16_t xl_set_scroll_pos(HWND window, int vertical, int16_t position);

// Centring, fonts and dialog units.
// Over the owner (the desktop without one); on the screen when that would leave the screen.
int16_t xl_center_window(HWND window);
int16_t xl_set_font(HWND window, HFONT* font);
void xl_set_item_font(HWND dialog, HFONT* font, int16_t item);
HFONT xl_fixed_font_copy(HFONT* font);
// A bold font of the face at the size in points; null when the face selected is not exactly the
// one asked for (a face the system would substitute, or one differing only in letter case).
HFONT xl_create_font(HWND window, const char* face, int points);
int16_t xl_delete_font(HFONT* font);
void xl_px_to_dlu(int baseWidth, int baseHeight, const RECT* in, RECT* out);
void xl_dlu_to_px(int baseWidth, int baseHeight, const RECT* in, RECT* out);
// The dialog base units of the font: average character width and character height.
int16_t xl_text_metrics(HWND window, HFONT font, int16_t* width, int16_t* height);

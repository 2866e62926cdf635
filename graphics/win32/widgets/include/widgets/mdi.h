// Window layer: the MDI frame (class "MOMDIClass", menu 115, the about box 118) that holds every
// canvas frame and dialog when the switch ZEMMDIAPP is on; the system metrics and version test
// the layer sizes windows with; and the text utilities of the widgets.
#pragma once
#include <cstdint>

#include "win32/types.h"

// Nothing to do (1) when the stored ZEMMDIAPP is 0 or a frame exists already.
int16_t mdi_create_frame();
// Destroys the frame, forgets it and posts the empty pick (0, 0, 0) for a waiting loop.
int16_t mdi_destroy_frame();
// A dialog's menu on the frame; the dialog becomes the menu owner when it is set.
int16_t mdi_set_frame_menu(int32_t dialog, HMENU menu);
int16_t mdi_restore_frame_menu();
HWND mdi_frame_window();
void mdi_set_frame_window(HWND w);
HWND mdi_client_window();
void mdi_set_client_window(HWND w);
int32_t mdi_menu_owner();
void mdi_set_menu_owner(int32_t dialog);
HMENU mdi_frame_menu();
int16_t mdi_register_class();
LRESULT mdi_frame_proc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR mdi_about_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A frame menu command as a pick (owner, id, 1001); ids above 25000 become 25000 - id.
void mdi_post_command(WPARAM command);

int16_t sys_screen_size(int16_t* width, int16_t* height);
int16_t sys_dialog_frame_size(int16_t* width, int16_t* height);
int16_t sys_frame_size(int16_t* width, int16_t* height);
int16_t sys_caption_height(int16_t* height);
int16_t sys_menu_height(int16_t* height);
// 1 on the Windows platform or NT 4, else 0.
int16_t sys_new_shell();

// Text utilities. A holder is a pointer to a buffer it owns, null when empty.
// Copies at most `width` characters of the text and fills the rest of the width with blanks.
// Writes NO terminator: the caller terminates the buffer or hands it on as a fixed field.
int16_t xl_copy_padded(const char* text, char* buffer, int16_t width);
int16_t xl_copy_trimmed(const char* text, char* buffer);
// Asserts and copies nothing when either is null.
void xl_string_copy(char* destination, const char* source);
int16_t xl_string_alloc(char** holder, int32_t length);
int16_t xl_string_free(char** holder);
// The first `length` characters of the field, terminated and trimmed, in a buffer of the
// holder's own; length 0 or less empties the holder and gives 0.
int16_t xl_string_from_field(const char* field, char** holder, int16_t length);
void xl_blanks(char* buffer, int32_t n);
// The length without trailing blanks (tabs are not blanks).
int32_t xl_trimmed_length(const char* text);
int32_t xl_trim(char* text);
// Mode -1 pads to the width, 0 centres, 1 right-justifies (n at most 255); the text is first cut
// to n characters. The buffer holds at least n + 1 characters.
void xl_justify(char* text, int mode, int n);

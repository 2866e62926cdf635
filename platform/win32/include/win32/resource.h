// Window layer: resource tables (menus, accelerators, dialog templates, icons, cursors) as plain
// data, registered under a module name, and loading by module and number.
#pragma once
#include "win32/menu.h"
#include "win32/types.h"

// One menu item; pop-ups are followed by their items, and the last item of each level carries
// MF_END.
struct W32MenuItemRes {
  UINT flags;
  WORD id;
  const char* text;
};
struct W32MenuRes {
  WORD id;
  const W32MenuItemRes* items;
  int count;
};
struct W32AccelRes {
  WORD id;
  const ACCEL* entries;
  int count;
};
// One control of a template; position and size in dialog units.
struct W32DialogItemRes {
  const char* className;
  WORD id;
  const char* text;
  DWORD style;
  short x, y, cx, cy;
};
struct W32DialogRes {
  WORD id;
  DWORD style;
  short x, y, cx, cy;  // client area in dialog units
  const char* caption;
  WORD pointSize;
  const char* face;
  const W32DialogItemRes* items;
  int count;
};
// A picture as rows of characters, `width` wide. Icons: '.' transparent, "k" black, "w" white,
// "r" "g" "b" "y" "c" "m" the full colours, "d" dark grey, "l" light grey. Cursors: '.'
// transparent, 'x' inverts what is under it, "k" black, "w" white.
struct W32PictureRes {
  WORD id;
  int width, height;
  int hotX, hotY;  // cursors only
  const char* const* rows;
};
struct W32ResourceTable {
  const W32MenuRes* menus;
  int menuCount;
  const W32AccelRes* accels;
  int accelCount;
  const W32DialogRes* dialogs;
  int dialogCount;
  const W32PictureRes* icons;
  int iconCount;
  const W32PictureRes* cursors;
  int cursorCount;
};

// Registers a table under a module name (null: the program's own module). The table is only
// pointed at, never copied: registration costs nothing at start-up.
HMODULE w32_register_module(const char* name, const W32ResourceTable* table);

// A new menu object each time.
HMENU LoadMenuA(HINSTANCE module, LPCSTR name);
// The same handle for every load of one table.
HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name);

// Window layer, for tests: a fresh layer, the window dump, the message log, call counters and
// failure injection, the message-box log.
#pragma once
#include <string>
#include <vector>

#include "win32/types.h"

// Everything gone (windows, classes, menus, timers, the script, the logs, the failure plans),
// the clock at 0, metrics, colours and version at their defaults. Registered modules stay.
void w32_reset();

// One line per window, children indented under their parent: class, id, caption, rectangle
// (screen), styles, state, and the menu bar with greyed items marked.
std::string w32_dump();

struct W32LoggedMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool posted;  // dispatched from the queue rather than sent
};
void w32_log_messages(bool on);
const std::vector<W32LoggedMessage>& w32_message_log();
void w32_clear_message_log();
// "WM_SETFOCUS", ...; "0x...." for a message without a name.
std::string w32_message_name(UINT msg);

// The `nth` call of `call` from now on (1: the next) fails with `error`. Calls are named as the
// functions without their A suffix ("CreateWindowEx", "SetWindowText"); "LB_ADDSTRING" and
// "LB_INSERTSTRING" make a list box answer LB_ERRSPACE.
void w32_fail_call(const char* call, int nth, DWORD error);
// Calls made since the last w32_reset or w32_clear_calls.
int w32_call_count(const char* call);
void w32_clear_calls();
// Live objects of a kind: "window", "menu", "accel", "icon", "font", "brush", "pen", "bitmap",
// "palette", "region", "dc", or "gdi" for every drawing object (stock objects and the brushes of
// the system colours never count).
int w32_live_objects(const char* kind);

struct W32MessageBoxRecord {
  std::string caption;
  std::string text;
  UINT type;
  int answer;
};
const std::vector<W32MessageBoxRecord>& w32_message_boxes();

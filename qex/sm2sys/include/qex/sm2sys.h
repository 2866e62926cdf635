// qex: the windowed menu manager: its settings, menus set up, ended, asked for and waited on,
// and the key menus, which it serves in both display classes.
#pragma once
#include <array>
#include <cstdint>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kWaitMax = 20;
// Display sets and counts, by kind of window.
enum WindowKind : int32_t { kWindowPulldown = 0, kWindowMatrix = 1, kWindowForm = 2 };

// The windowed menu manager's settings. Flags are 0 or 1.
struct Sm2Common {
  int32_t current = 0;   // the menu last set up, ended or picked in
  int32_t kind = 0;      // the kind it was set up as
  int32_t key_list = 1;  // the keys are listed before every key a key menu reads
  std::array<int32_t, 3> shown{};  // display sets: bit r while the menu of record r is on display
  std::array<int32_t, 3> count{};  // menus on display, by kind of window
  Ftext<128> title;                // title, placement and size of the next menu window
  int32_t title_length = 0;
  std::array<int32_t, 7> position{};
  std::array<int32_t, 3> size{};
  int32_t waiting = 0;             // menus in the current wait and their identifiers
  std::array<int32_t, kWaitMax> wait{};
  int32_t picked_form = 0;
};
Sm2Common& sm2cmn();

// The windows of pulldown, matrix and form menus, built by the windowed menu bridge: the
// window of the menu in its kind's working area (status 0 or non-zero), its close, and the
// wait for a pick among windows (status 0 with a response, -99 cancelled). Until a bridge
// installs them no window is built and a wait among windows fails (status -1, no response).
struct Sm2Windows {
  void (*pulldown)(const int32_t& kind, int32_t& status);        // old layout
  void (*pulldown_block)(const int32_t& kind, int32_t& status);  // block layout
  void (*matrix)(int32_t& status);
  void (*form)(int32_t& status);
  void (*close)(const int32_t& menu_id);
  void (*wait)(const int32_t& count, const int32_t* ids, int32_t& picked, Fstr text, int32_t& length,
               int32_t& status);
};
Sm2Windows& sm2_windows();

// The settings made afresh (display sets created) and released.
void SM2INI();
void SM2END();
// Records the placement (7 words), size (3 words) and title of the next menu window.
void SM2MNA(const int32_t* position, const int32_t* size, Fstr title);
// Sets a menu up: a window for pulldown, matrix and form menus (saved in their store and
// counted on display); nothing for a key menu. Status: the window build's.
void SM2MNI(const int32_t& menu_id, const int32_t& kind, Fstr title, int32_t& status);
// Ends a menu on display: its window closed and its store record released. Key menus, menus
// not on display and other identifiers are left alone.
void SM2MNE(const int32_t& menu_id, const int32_t& mode);
// 1 when the menu is on display (a key menu always), else 0.
int32_t SM2QON(const int32_t& menu_id);
// Waits for a pick among the listed menus: a list that begins with a key menu reads a key of
// it; status 0 with the response, -99 cancelled, -1 no input (the end of input in a key menu).
void SM2MNG(const int32_t& count, const int32_t* ids, int32_t& picked, Fstr text, int32_t& length,
            int32_t& status);

// Key menus: set-up (nothing to build), one key of the current key menu (its keys listed first
// when asked; "?" lists them and an unbound key rings the bell, each then reads again), and
// the key list (the help text, or each key with its response).
void KY2INI(int32_t& status);
void KY2GET(Fstr text, int32_t& length, const int32_t& key_list, int32_t& status);
void KY2HLP();

}  // namespace qex

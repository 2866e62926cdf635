// qex: the thread table: the 20 input contexts of the interpreter.
#pragma once
#include <array>
#include <cstdint>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kThreads = 20, kThreadName = 32, kUidMax = 9999;

// Slots 1..20 live at index slot - 1. Flags are 0 or 1.
struct ThreadTable {
  int32_t curthr = 0;   // current slot, 0 = none
  int32_t count = 0;    // slots in use
  int32_t resume = 0;   // interpreter stack of uids, most recent on top
  int32_t next_uid = 1; // runs 1 .. 9999, then 1 again
  int32_t nfocus = 0;   // entries of the focus list
  std::array<int32_t, kThreads> ty{};      // type of the thread's current source
  std::array<int32_t, kThreads> saved{};   // stack holding the saved input state, 0 = none
  std::array<int32_t, kThreads> smgid{};   // menu id of the menu the thread shows
  std::array<int32_t, kThreads> focus_list{};
  std::array<int32_t, kThreads> in_use{};
  std::array<int32_t, kThreads> focus{};
  std::array<int32_t, kThreads> uid{};
  std::array<int32_t, kThreads> generated{};  // created without a name
  std::array<int32_t, kThreads> thrmod{};     // modal stack, -1 = not modal
  std::array<Ftext<kThreadName>, kThreads> name;
};
// The thread table.
extern ThreadTable thread_table;

}  // namespace qex

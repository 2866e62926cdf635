// qex: interpreter threads: the table of 20 input contexts, their choice and their end.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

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

void THRINI();
void THRCHK(Fstr name, Fstr lowered, int32_t& slot, int32_t& status);
void THRNEW(Fstr name, int32_t& status);
void THRCRE(Fstr name, int32_t& status);
void THRTTY();
void THRCSH(Fstr name);
void THRIAC();
void THRSAV();
void THRCTX(const int32_t& slot);
void THRTYP(const int32_t& type, const int32_t& menu_id);
void THRFND();
void THRKIL(const int32_t& slot);
void THRABO();
void THRDEL(Fstr name, int32_t& status);
void THRREM(const int32_t& code);
void THRPSH();
void THRPOP();
int32_t THRCUR();
int32_t THRMAX();
void THRNAM(Fstr name, int32_t& slot);
void THRID(Fstr name, int32_t& id);
void THRUID(const int32_t& menu_id, int32_t& uid);
// The focus list and the switch to the thread of a picked menu.
void THRFCA();
void THRMEN(const int32_t& menu_id);
// The THREAD part of the environment file; its words (185 and the 160 of the names).
void THRSND();
std::vector<int32_t> thread_words();
void THRRCV();

}  // namespace qex

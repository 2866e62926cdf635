// secsys: the section channels: section tables of route systems opened, created, read,
// appended to and sorted through 30 numbered slots.
#pragma once
#include <cstdint>

#include "base/fstr.h"

constexpr int32_t kSecSlots = 30;

// One channel: the open QIRO table (0 = free), its record length in bytes, its record count,
// the record read last, and a filter switch with its value.
struct SectionSlot {
  int32_t handle;
  int32_t reclen;
  int32_t count;
  int32_t position;
  int32_t filter;
  int32_t filter_value;
};
struct SectionBlock {
  SectionSlot slot[kSecSlots];
};
extern SectionBlock seccmn;

// Initialiser: every word 0.
void SECBD();

// The plain forms name a section table by its route-system name: "<cover>.sec<name>"; the
// forms ending in 2 take the whole table name inside the coverage's QIRO directory.
// Creates the table (status -1 and the non-fatal "Not enough SECSYS channels" when every slot
// is taken); `tmpl` not 0 is a slot whose item definitions the new table gets.
void SECCRE(int32_t& slot, Fstr cover, Fstr name, const int32_t& tmpl, int32_t& status);
void SECCRE2(int32_t& slot, Fstr cover, Fstr table, const int32_t& tmpl, int32_t& status);
// Opens the table (access 1 read, 2 update) and reads its record count and length.
void SECOPN(int32_t& slot, Fstr cover, Fstr name, const int32_t& access, int32_t& status);
void SECOPN2(int32_t& slot, Fstr cover, Fstr table, const int32_t& access, int32_t& status);
// The next record into buf; status -1 after the last one, or when the slot's filter is on and
// the record's first word is not its value (the filter is then switched off).
void SECRD(const int32_t& slot, int32_t& recno, int32_t* buf, int32_t& status);
void SECRD2(const int32_t& slot, int32_t& recno, int32_t* buf, int32_t& status);
// Appends buf as record count + 1.
void SECWT(const int32_t& slot, int32_t& recno, const int32_t* buf, int32_t& status);
void SECCLS(const int32_t& slot);
void SECCLS2(const int32_t& slot);
// Kind 1 the record length in bytes, kind 2 the table handle; any other kind is fatal.
int32_t SECINF(const int32_t& slot, const int32_t& kind);
// Sorts every record of slot `in` into slot `out`: by word 1, then words 3 and 4 (single
// reals); the records are numbered 1, 2, ... in word 7 as they are written. `work` of `size`
// words bounds the records held in memory at once.
void SECSRT(const int32_t& in, const int32_t& out, int32_t* work, const int32_t& size, int32_t& status);

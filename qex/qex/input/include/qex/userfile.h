// qex: user files: the 20 units of [OPEN], [READ], [WRITE] and [CLOSE], the stream channels
// behind them, and the NUL-terminated bindings of the unit routines.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kUserUnits = 20, kUserChannels = 20;
// Characters of a record that [READ] hands back at most.
constexpr int32_t kUserRecord = 1024;

enum UserAccess : int32_t { kUserClosed = 0, kUserRead = 1, kUserWrite = 2, kUserAppend = 3 };

// Unit u (1..20) lives at index u - 1. The three integer arrays and the names travel in the
// USER-FILE part of the environment file; the streams never leave the process.
struct UserFiles {
  std::array<int32_t, kUserUnits> access{};
  std::array<int32_t, kUserUnits> channel{};  // 1..20, 0 = none open for the unit
  std::array<int32_t, kUserUnits> records{};  // records read or written since the open
  std::array<Ftext<128>, kUserUnits> name;    // the resolved name, blank when closed
  // Stream channel c lives at index c - 1; null = free.
  std::array<std::FILE*, kUserChannels> stream{};
};
// The user files.
extern UserFiles user_files;

// Channel routines (NUL-terminated names). Status 0, or -1 (read: -2 at end of file).
void qexcex(const char* name, int32_t& status);
void qexcop(int32_t& channel, const char* name, int32_t& status);
void qexccr(int32_t& channel, const char* name, int32_t& status);
void qexcap(int32_t& channel, const char* name, int32_t& status);
void qexccl(const int32_t& channel);
// One physical line, whatever its length: the first `field_length` (at most 1024) characters
// blank-padded into the field; the line's whole length out.
void qexcrd(const int32_t& channel, char* field, int32_t field_length, int32_t& line_length, int32_t& status);
// Writes the first `length` characters of the text and a newline; status decreased by one on
// a failure.
void qexcwr(const int32_t& channel, const char* text, int32_t text_length, int32_t length, int32_t& status);

// Unit routines. `result_length` is on entry the room of the result field (at most the
// field's length), on return the length of the result.
void QEXUOP(Fstr name, const int32_t& mode, Fstr result, int32_t& result_length, int32_t& status);
void QEXURD(Fstr unit, Fstr result, int32_t& result_length, int32_t& status);
void QEXUWR(Fstr unit, Fstr record, Fstr result, int32_t& result_length, int32_t& status);
void QEXUCL(Fstr unit, Fstr result, int32_t& result_length, int32_t& status);
void QEXURO(const int32_t& unit, int32_t& status);
void QEXUCA();
void QEXULS();

// Bindings: the result NUL-terminated in a buffer of `length` bytes; the status.
int32_t qexurdC(const char* unit, char* buffer, int32_t length);
int32_t qexuwrC(const char* unit, const char* record, char* buffer, int32_t length);
int32_t qexuclC(const char* unit, char* buffer, int32_t length);

}  // namespace qex

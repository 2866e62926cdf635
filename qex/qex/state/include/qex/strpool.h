// qex: the string pool: variable-length strings addressed by small integer handles.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kPoolInitial = 2000;
// Largest pool (entries); the pool never grows beyond it and a received pool may not be larger.
constexpr int32_t kPoolMax = 1 << 24;
// Longest string (bytes) that the strings part of the environment file may carry.
constexpr int32_t kStringMax = 1 << 30;

// Handle = entry index; handle 0 is the empty string, never given out. The entries below
// entries.size() are stored; entries.size() .. size-1 are free and untouched, and follow the
// stored free entries on the free list in ascending order. So the free list is the chain from
// `head` through the stored free entries, then the untouched ones.
struct StringPool {
  struct Entry {
    std::string text;
    bool data = false;     // a string is held (an entry fresh from strnew holds none)
    int32_t next = -1;     // while free: next stored free entry, -1 at its end; -2 in use
  };
  std::vector<Entry> entries;
  int32_t size = 0;        // entries, entry 0 included; 0 = no pool
  int32_t head = -1;       // first stored free entry, -1 when none

  bool in_use(int32_t h) const {
    return h > 0 && h < static_cast<int32_t>(entries.size()) && entries[static_cast<size_t>(h)].next == -2;
  }
};
// The string pool.
extern StringPool string_pool;

// Fixed-field side.
void strini();
void strfre();
void strnew(int32_t& handle);
void strput(const int32_t& handle, Fstr text, const int32_t& length);
int32_t strmak(Fstr text, const int32_t& length);
// Blank-fills the field, then copies as much of the string as fits; length out = bytes copied.
void strget(const int32_t& handle, Fstr field, int32_t& length);
int32_t strlng(const int32_t& handle);
void strcop(const int32_t& from, const int32_t& to);
int32_t strapp(const int32_t& from, const int32_t& to);
void strblk(const int32_t& handle);
int32_t strqbl(const int32_t& handle);
void strrel(const int32_t& handle);
void strlst();
void strsnd();
void strrcv();

// NUL-terminated side. strgetC fills a buffer of `size` bytes.
void strputC(int32_t handle, const char* text, int32_t length);
int32_t strmakC(const char* text, int32_t length);
void strgetC(int32_t handle, char* buffer, int32_t* length, int32_t size);

// The string of a handle (empty for a handle not in use).
std::string_view strview(int32_t handle);

}  // namespace qex

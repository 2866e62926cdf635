// qex: variable symbol tables: the global table, the local scopes and program variables.
#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kBuckets = 151;
// Longest variable name that the symbols part of the environment file may carry.
constexpr int32_t kNameMax = 65536;

// A table of names (upper case, compared exactly) mapped to string-pool handles. Bucket by the
// byte sum of the name modulo 151; a new entry goes to the head of its chain; iteration runs
// bucket 0 to 150, each chain from its head.
class SymbolTable {
 public:
  struct Entry {
    std::string name;
    int32_t handle = 0;
  };
  static int32_t bucket(std::string_view name);
  // 0 added, -1 the name is already present (the table is unchanged).
  int32_t add(std::string_view name, int32_t handle);
  // As add, but at the end of the chain: a table read back entry by entry in iteration order
  // keeps that order.
  int32_t append(std::string_view name, int32_t handle);
  Entry* find(std::string_view name);
  // Deletes one entry (its handle is not released); -1 and a message when absent.
  int32_t remove(std::string_view name);
  int32_t count() const;
  // Releases every entry's handle and deletes the entries.
  void clear();
  // Entries matching a wildcard pattern, in reverse iteration order (copies).
  std::vector<Entry> match(std::string_view pattern) const;
  template <typename F>
  void each(F f) const {
    for (int32_t b = 0; b < kBuckets; ++b)
      for (const Entry& e : chains_[static_cast<size_t>(b)]) f(b, e);
  }
  const std::vector<Entry>& chain(int32_t b) const { return chains_[static_cast<size_t>(b)]; }

 private:
  std::array<std::vector<Entry>, kBuckets> chains_;  // each chain head first
};

struct Scope {
  SymbolTable table;
  int32_t refs = 1;
  int32_t number = 0;
};

// The program's variables (":" names other than ":PROGRAM") and the reserved system variables
// come from the host program; empty members behave as the placeholders: no program variable
// exists, and no reserved variable has a value.
struct SymbolHooks {
  int32_t (*program_lookup)(const char* name) = nullptr;  // handle, 0 = none
  void (*program_fetch)(int32_t handle, char* value, int32_t capacity) = nullptr;
  void (*program_set)(int32_t handle, const char* value, int32_t length) = nullptr;
  void (*program_list)() = nullptr;
  void (*program_list_matching)(const char* pattern) = nullptr;
  void (*reserved)(Fstr name, Fstr value, int32_t& length, int32_t& found) = nullptr;
};

struct SymbolTables {
  SymbolTable global;
  std::list<Scope> scopes;   // newest first
  Scope* current = nullptr;  // none before the first scope is pushed
  int32_t counter = 1;       // next scope number
  SymbolHooks hooks;
};
// The symbol tables.
extern SymbolTables symbol_tables;

// Fixed-field side.
void SYMINI();
void SYMSET(Fstr name, Fstr value, const int32_t& length);
void SYMVAL(Fstr name, Fstr result, int32_t& length, int32_t& found);
void SYMFND(Fstr name, int32_t& handle);
void SYMDEL(Fstr pattern, int32_t& status);
void SYMSCP(const int32_t& code);
void SYMLST(const int32_t& kind);
void SYMLSP(Fstr pattern);
void SYMLSF(const int32_t& kind, Fstr pattern, Fstr format, Fstr file);
void SYMCSC(int32_t& number);
void SYMCNL(int32_t& count);
void SYMCNG(int32_t& count);
void SYMSCR(Fstr name, int32_t& length, int32_t& handle);
void SYMQSC(Fstr name, const int32_t& length, int32_t& number);
void SYMDMP();
void SYMFRE();
void SYMSND(const int32_t& force);
void SYMRCV();

// NUL-terminated side.
void symsetC(const char* name, const char* value, int32_t length);
void symlsvC(const char* name, char* buffer, int32_t capacity, int32_t* length, int32_t* found);
int32_t symfndC(const char* name);
int32_t symdelC(const char* pattern);
void symlspC(const char* pattern);
void symlsfC(int32_t kind, const char* pattern, const char* format, const char* file);
// The scratch name (8 characters) into a buffer of `capacity` bytes (34 by the callers).
void symscrC(char* buffer, int32_t capacity, int32_t* length, int32_t* handle);
int32_t symqscC(const char* name, int32_t length);

// Scratch names carry five digits: handles above this get none.
constexpr int32_t kScratchMax = 99999;

}  // namespace qex

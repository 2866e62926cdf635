// Fixed-length, blank-padded text fields: the one text type of the fixed-field calling side.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A view onto caller storage holding a blank-padded field of a fixed length. It is passed by
// value (it is itself the reference). A field made from a literal or other read-only text can
// only be read; a write into it is a programming error caught by an assertion.
class Fstr {
 public:
  constexpr Fstr() = default;
  constexpr Fstr(char* p, int32_t n) : p_(p), n_(n < 0 ? 0 : n) {}
  template <std::size_t N>
  constexpr Fstr(char (&a)[N]) : p_(a), n_(static_cast<int32_t>(N)) {}
  // Read-only text: the field's length is the text's length.
  Fstr(const char* s) : p_(const_cast<char*>(s)), n_(s ? static_cast<int32_t>(std::strlen(s)) : 0), ro_(true) {}
  Fstr(std::string_view s)
      : p_(const_cast<char*>(s.data())), n_(static_cast<int32_t>(s.size())), ro_(true) {}
  Fstr(const std::string& s) : Fstr(std::string_view(s)) {}

  constexpr int32_t len() const { return n_; }
  char* data() const { return p_; }
  bool writable() const { return !ro_; }
  char operator[](int32_t i) const { return p_[i]; }
  char& at(int32_t i) const {
    assert(!ro_ && i >= 0 && i < n_);
    return p_[i];
  }

  // The whole field, blanks included.
  std::string_view all() const { return {p_, static_cast<std::size_t>(n_)}; }
  // Position of the last non-blank character (1-based), 0 for an all-blank field.
  int32_t lenchr() const {
    int32_t n = n_;
    while (n > 0 && (p_[n - 1] == ' ' || p_[n - 1] == '\0')) --n;
    return n;
  }
  // The field up to its last non-blank character.
  std::string_view trim() const { return {p_, static_cast<std::size_t>(lenchr())}; }
  std::string str() const { return std::string(trim()); }
  bool blank() const { return lenchr() == 0; }

  // Copies text into the field, cut at the field's length, padded with blanks.
  void set(std::string_view s) const {
    assert(!ro_ || n_ == 0);
    std::size_t n = s.size() < static_cast<std::size_t>(n_) ? s.size() : static_cast<std::size_t>(n_);
    if (n) std::memmove(p_, s.data(), n);
    if (n < static_cast<std::size_t>(n_)) std::memset(p_ + n, ' ', n_ - n);
  }
  void clear() const { set({}); }
  // A part of the field: characters from 0-based position `from`, at most `n` of them.
  Fstr sub(int32_t from, int32_t n) const {
    if (from < 0) from = 0;
    if (from > n_) from = n_;
    if (n > n_ - from) n = n_ - from;
    Fstr f(p_ + from, n);
    f.ro_ = ro_;
    return f;
  }
  // Blank-padded comparison, as fixed-length text compares.
  bool operator==(Fstr o) const { return trim() == o.trim(); }
  bool operator==(std::string_view s) const { return trim() == s; }

 private:
  char* p_ = nullptr;
  int32_t n_ = 0;
  bool ro_ = false;
};

// Storage for a field of N characters, blank at construction.
template <int32_t N>
struct Ftext {
  char c[N];
  Ftext() { std::memset(c, ' ', N); }
  Ftext(std::string_view s) { f().set(s); }
  Fstr f() { return Fstr(c, N); }
  operator Fstr() { return f(); }
  std::string_view trim() const { return Fstr(const_cast<char*>(c), N).trim(); }
  std::string str() const { return std::string(trim()); }
  static constexpr int32_t size = N;
};

// A full path that the system builds itself (a file of a dataset, a scratch or projection
// file): as long as the operating system allows, never cut to a Part's 128 or 256 characters,
// which hold for the names a user gives.
constexpr int32_t kPathMax = 4096;
using PathText = Ftext<kPathMax>;

// Conversions between the two calling sides. The NUL-terminated side always knows its
// buffer's capacity (NUL included); these never write past it.

// In place: the buffer holds a blank-padded field of cap-1 characters; the text up to its last
// non-blank is terminated with a NUL. Returns the length of the text.
int32_t f772cee(char* buf, int32_t cap);
// In place: the buffer holds NUL-terminated text; it becomes a blank-padded field of len
// characters (cut at len when longer).
void cee2f77(char* buf, int32_t len);
// Copy a field into a NUL-terminated buffer of capacity cap (cut to cap-1). Returns the length.
int32_t f772c(Fstr in, char* out, int32_t cap);
// Copy NUL-terminated text into a field, blank-padded or cut.
void c2f77(const char* in, Fstr out);

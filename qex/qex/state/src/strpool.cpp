// The string pool: handles that never move, a stack-like free list, growth by 1.6.
#include "qex/strpool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mobase/mes.h"
#include "qex/envio.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"

namespace qex {

StringPool string_pool;

namespace {

// The pool's own state, checked at the entry of its routines: its size inside the bounds, no
// more entries stored than it holds (one, entry 0, while it has none), and the free list's
// first entry a stored one that is free. A handle a caller passes is checked where it is used
// (a handle not in use reads empty and takes no write); a broken pool is a fault of this
// code, and ends the process.
bool sound(const StringPool& p) {
  const auto stored = static_cast<int64_t>(p.entries.size());
  if (p.size < 0 || p.size > kPoolMax || stored > std::max<int64_t>(p.size, 1)) return false;
  return p.head == -1 || (p.head >= 1 && p.head < stored && p.entries[static_cast<size_t>(p.head)].next != -2);
}

StringPool& pool(const char* routine) {
  if (!sound(string_pool)) {
    std::fprintf(stderr, "The string pool is broken on entry to %s\n", routine);
    std::abort();
  }
  return string_pool;
}

StringPool::Entry* entry(int32_t h, const char* routine) {
  StringPool& p = pool(routine);
  return p.in_use(h) ? &p.entries[static_cast<size_t>(h)] : nullptr;
}

// Grows the pool by the factor 1.6, by at least one entry and to at least two (entry 0 and
// one handle). Handles stay; the new entries join the end of the (empty) free list.
void grow() {
  StringPool& p = string_pool;
  int64_t next = static_cast<int64_t>(static_cast<double>(p.size) * 1.6);
  next = std::max<int64_t>({next, static_cast<int64_t>(p.size) + 1, 2});
  if (next > kPoolMax) {
    if (p.size >= kPoolMax) fatalC("No memory to load string pool file", -1);
    next = kPoolMax;
  }
  p.size = static_cast<int32_t>(next);
}

// Rebuilds the free list so that it runs in ascending order from the lowest free index.
void relink() {
  StringPool& p = string_pool;
  p.head = -1;
  for (int32_t i = static_cast<int32_t>(p.entries.size()) - 1; i >= 1; --i) {
    StringPool::Entry& e = p.entries[static_cast<size_t>(i)];
    if (e.next == -2) continue;
    e.next = p.head;
    p.head = i;
  }
}

std::string_view head_of(Fstr text, int32_t length) {
  int32_t n = std::clamp(length, 0, text.len());
  return {text.data(), static_cast<size_t>(n)};
}

}  // namespace

void strini() {
  // A new pool: no symbol of the old one is recorded any more.
  forget_symbols();
  StringPool& p = string_pool;  // a new pool: whatever was there is replaced
  p.entries.assign(1, StringPool::Entry{});
  p.size = kPoolInitial;
  p.head = -1;
}

void strfre() {
  StringPool& p = string_pool;
  p.entries.clear();
  p.entries.shrink_to_fit();
  p.size = 0;
  p.head = -1;
}

void strnew(int32_t& handle) {
  StringPool& p = pool("strnew");
  if (p.entries.empty()) p.entries.assign(1, StringPool::Entry{});
  if (p.head == -1 && static_cast<int32_t>(p.entries.size()) >= p.size) grow();
  if (p.head != -1) {
    handle = p.head;
    StringPool::Entry& e = p.entries[static_cast<size_t>(handle)];
    p.head = e.next;
    e = StringPool::Entry{};
    e.next = -2;
    return;
  }
  handle = static_cast<int32_t>(p.entries.size());
  p.entries.push_back(StringPool::Entry{});
  p.entries.back().next = -2;
}

void strput(const int32_t& handle, Fstr text, const int32_t& length) {
  // A write to a handle not in use has nowhere to go.
  if (StringPool::Entry* e = entry(handle, "strput")) {
    e->text.assign(head_of(text, length));
    e->data = true;
  }
}

int32_t strmak(Fstr text, const int32_t& length) {
  int32_t h = 0;
  strnew(h);
  strput(h, text, length);
  return h;
}

void strget(const int32_t& handle, Fstr field, int32_t& length) {
  field.clear();
  length = 0;
  const StringPool::Entry* e = entry(handle, "strget");
  if (!e) return;
  length = std::min(static_cast<int32_t>(e->text.size()), field.len());
  if (length > 0) std::memcpy(field.data(), e->text.data(), static_cast<size_t>(length));
}

int32_t strlng(const int32_t& handle) {
  const StringPool::Entry* e = entry(handle, "strlng");
  return e ? static_cast<int32_t>(e->text.size()) : 0;
}

void strcop(const int32_t& from, const int32_t& to) {
  if (from == to) return;
  StringPool::Entry* t = entry(to, "strcop");
  if (!t) return;
  if (const StringPool::Entry* f = entry(from, "strcop")) {
    t->text = f->text;
    t->data = f->data;
  } else {
    t->text.clear();
    t->data = true;
  }
}

int32_t strapp(const int32_t& from, const int32_t& to) {
  StringPool::Entry* t = entry(to, "strapp");
  if (!t) return 0;
  if (const StringPool::Entry* f = entry(from, "strapp")) {
    if (from == to) {
      std::string copy = f->text;
      t->text += copy;
    } else {
      t->text += f->text;
    }
  }
  t->data = true;
  return static_cast<int32_t>(t->text.size());
}

void strblk(const int32_t& handle) {
  if (StringPool::Entry* e = entry(handle, "strblk")) {
    e->text.assign(1, ' ');
    e->data = true;
  }
}

int32_t strqbl(const int32_t& handle) {
  if (handle == 0) return 1;
  const StringPool::Entry* e = entry(handle, "strqbl");
  if (!e || !e->data) {
    informC("Empty string passed to strqbl()", -1);
    return 0;
  }
  // An empty string begins with its terminator, not with a blank.
  return !e->text.empty() && e->text[0] == ' ' ? 1 : 0;
}

void strrel(const int32_t& handle) {
  StringPool::Entry* e = entry(handle, "strrel");
  if (!e) {
    informC("Attempt to release an unallocated string handle.", -1);
    return;
  }
  StringPool& p = pool("strrel");
  *e = StringPool::Entry{};
  e->next = p.head;
  p.head = handle;
}

void strlst() {
  StringPool& p = pool("strlst");
  if (p.size == 0) {
    QEXMSG(4, Fstr("The string pool is not initialized."));
    return;
  }
  bool any = false;
  for (int32_t i = 1; i < static_cast<int32_t>(p.entries.size()); ++i) {
    if (!p.in_use(i)) continue;
    any = true;
    queue_value(i);
    queue_value(p.entries[static_cast<size_t>(i)].text);
    QEXMSG(4, Fstr("Entry %1% has string %2%"));
  }
  if (!any) QEXMSG(4, Fstr("There are no strings allocated"));
}

void strsnd() {
  StringPool& p = pool("strsnd");
  int32_t count = 0;
  for (int32_t i = 1; i < static_cast<int32_t>(p.entries.size()); ++i) count += p.in_use(i) ? 1 : 0;
  env_write(p.size);
  env_write(count);
  for (int32_t i = 1; i < static_cast<int32_t>(p.entries.size()); ++i) {
    if (!p.in_use(i)) continue;
    env_write(i);
    env_write_counted(p.entries[static_cast<size_t>(i)].text);
  }
}

void strrcv() {
  strfre();
  EnvReader in("Cannot read from string environment file");
  StringPool& p = pool("strrcv");
  int32_t size = in.word(0, kPoolMax);
  int32_t count = in.word(0, std::max(size - 1, 0));
  p.entries.assign(1, StringPool::Entry{});
  p.size = size;
  int32_t last = 0;
  for (int32_t k = 0; k < count; ++k) {
    // Records come in ascending index order, each index inside the pool.
    int32_t index = in.word(last + 1, size - 1);
    std::string text = in.counted(kStringMax);
    p.entries.resize(static_cast<size_t>(index) + 1);
    StringPool::Entry& e = p.entries[static_cast<size_t>(index)];
    e.text = std::move(text);
    e.data = true;
    e.next = -2;
    last = index;
  }
  relink();
}

void strputC(int32_t handle, const char* text, int32_t length) {
  // The bytes end at the given length or at the text's terminator, whichever comes first.
  std::string_view t = text ? std::string_view(text, strnlen(text, static_cast<size_t>(std::max(length, 0))))
                            : std::string_view();
  strput(handle, Fstr(t), static_cast<int32_t>(t.size()));
}

int32_t strmakC(const char* text, int32_t length) {
  int32_t h = 0;
  strnew(h);
  strputC(h, text, length);
  return h;
}

void strgetC(int32_t handle, char* buffer, int32_t* length, int32_t size) {
  int32_t n = 0;
  if (buffer && size > 0) {
    strget(handle, Fstr(buffer, size - 1), n);
    f772cee(buffer, size);
  }
  if (length) *length = n;
}

std::string_view strview(int32_t handle) {
  const StringPool::Entry* e = entry(handle, "strview");
  return e ? std::string_view(e->text) : std::string_view();
}

}  // namespace qex

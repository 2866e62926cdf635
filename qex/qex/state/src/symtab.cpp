// Variable symbol tables: set, look up, delete, list, dump and serialise QEX variables.
#include "qex/symtab.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/text.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "qex/hooks.h"
#include "qex/envio.h"
#include "qex/qexmsg.h"
#include "qex/strpool.h"

namespace qex {

// Keeps QEX variables by name, with each table entry holding the string pool handle of its value
// rather than the text. The first character routes a name in setting and lookup: '.' means the
// global table, ':' a program value answered here or by hooks, and anything else the current
// scope's table. The field-based routines do the work on one shared symbol_tables, and the
// C-string functions at the end wrap them. SYMSCP must have opened a scope before a local name can
// be stored. SYMSND writes handles without their text, so what SYMRCV reads back has meaning only
// beside a pool holding the same strings.
SymbolTables symbol_tables;

// ---- table primitives ----------------------------------------------------------------------

int32_t SymbolTable::bucket(std::string_view name) {
  // Bytes are summed as unsigned, so characters above 127 cannot add negative amounts where char
  // is signed. Order does not count: "AB" and "BA" both sum to 131 and share a chain, which is why
  // find compares whole names.
  uint32_t sum = 0;
  for (char c : name) sum += static_cast<unsigned char>(c);
  return static_cast<int32_t>(sum % kBuckets);
}

// A new entry goes to the head of its chain, so the newest name is met first. On a duplicate the
// table is unchanged and the handle stays the caller's to release.
int32_t SymbolTable::add(std::string_view name, int32_t handle) {
  if (find(name)) return -1;
  auto& chain = chains_[static_cast<size_t>(bucket(name))];
  chain.insert(chain.begin(), Entry{std::string(name), handle});
  return 0;
}

// Works as add does but at the tail. read_table needs this: names arrive in iteration order, and
// inserting them at the head would reverse every chain.
int32_t SymbolTable::append(std::string_view name, int32_t handle) {
  if (find(name)) return -1;
  chains_[static_cast<size_t>(bucket(name))].push_back(Entry{std::string(name), handle});
  return 0;
}

// The comparison is exact, so callers fold case first. The pointer leads into the chain's vector,
// and adding to or removing from that chain can invalidate it.
SymbolTable::Entry* SymbolTable::find(std::string_view name) {
  for (Entry& e : chains_[static_cast<size_t>(bucket(name))])
    if (e.name == name) return &e;
  return nullptr;
}

// Drops only the entry. The pool handle is not released here, so a caller that owns it must call
// strrel itself, as SYMDEL does.
int32_t SymbolTable::remove(std::string_view name) {
  auto& chain = chains_[static_cast<size_t>(bucket(name))];
  if (chain.empty()) {
    informC("Nothing found to delete at this entry\n", -1);
    return -1;
  }
  auto it = std::find_if(chain.begin(), chain.end(), [&](const Entry& e) { return e.name == name; });
  if (it == chain.end()) {
    informC("No match found to delete a symbol\n", -1);
    return -1;
  }
  chain.erase(it);
  return 0;
}

int32_t SymbolTable::count() const {
  size_t n = 0;
  for (const auto& chain : chains_) n += chain.size();
  return static_cast<int32_t>(n);
}

void SymbolTable::clear() {
  for (auto& chain : chains_) {
    // Handles go back to the pool before the entries vanish, since the entries are the table's
    // only record of them.
    for (const Entry& e : chain) strrel(e.handle);
    chain.clear();
  }
}

// Returns copies, so a caller may change the table while walking the result. The order is the
// reverse of each(), so listings by pattern run opposite to list_table.
std::vector<SymbolTable::Entry> SymbolTable::match(std::string_view pattern) const {
  std::string p(pattern);
  std::vector<Entry> out;
  each([&](int32_t, const Entry& e) {
    // chrmwdC gives 0 for a match, not for a mismatch.
    if (chrmwdC(p.c_str(), e.name.c_str()) == 0) out.push_back(e);
  });
  std::reverse(out.begin(), out.end());
  return out;
}

// ---- helpers -------------------------------------------------------------------------------

namespace {

constexpr int32_t kValueMax = 1024;  // values shown by the formatted listing
constexpr int32_t kNameField = 32;

SymbolTables& sym() { return symbol_tables; }

using base::upper;

// The NUL-terminated form of a field: its text up to the last non-blank.
std::string text_of(Fstr f) { return std::string(f.trim()); }

// Text already at or beyond the width is returned whole; nothing is cut.
std::string padded(std::string_view s, size_t width) {
  std::string out(s);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// Null while no scope is current, so callers test it before use.
SymbolTable* local_table() { return sym().current ? &sym().current->table : nullptr; }

// The table of a name of the global or local class (upper case, not empty).
SymbolTable* table_for(std::string_view uname) {
  // Only the '.' prefix is tested. Names beginning with ':' have to be handled before this call,
  // or they would be treated as local.
  if (!uname.empty() && uname[0] == '.') return &sym().global;
  return local_table();
}

std::string program_name() {
  Ftext<128> who;
  int32_t length = 0;
  MESWHO(who, length);
  return who.str();
}

void inform(const char* tmpl) { informC(tmpl, -1); }
void say(std::string_view s) { queue_value(s); }

// A program variable's value; false when there is no such variable.
bool program_value(const std::string& uname, std::string& value) {
  // This name is answered without hooks, so it exists even when none are installed. Any other name
  // needs a non-zero handle from program_lookup.
  if (uname == ":PROGRAM") {
    value = program_name();
    return true;
  }
  const SymbolHooks& h = sym().hooks;
  int32_t handle = h.program_lookup ? h.program_lookup(uname.c_str()) : 0;
  if (handle == 0) return false;
  value.clear();
  if (h.program_fetch) {
    // Zero filling makes the value empty if the hook writes nothing, and the forced last NUL
    // bounds the string if the hook fills the whole buffer.
    char buffer[kValueMax + 1] = {0};
    h.program_fetch(handle, buffer, static_cast<int32_t>(sizeof buffer));
    buffer[kValueMax] = '\0';
    value = buffer;
  }
  return true;
}

// One variable of a listing: on one line, or name and value on two lines for long values.
void list_entry(std::string_view name, std::string_view value) {
  // A value of 43 characters stays beside its name; one of 44 moves to its own line. Each inform
  // uses the values queued just before it, so say and inform must stay paired in this order.
  if (value.size() >= 44) {
    say(name);
    inform("  %1%");
    say(value);
    inform("    %1%");
    return;
  }
  say(padded(name, kNameField));
  say(value);
  inform("  %1%  %2%");
}

void list_table(const SymbolTable* t, const char* none) {
  // A missing local table is reported in the same way as an empty one.
  if (!t || t->count() == 0) {
    inform(none);
    return;
  }
  t->each([](int32_t, const SymbolTable::Entry& e) { list_entry(e.name, strview(e.handle)); });
}

// The one-line report of a program variable: class word, name (at least 32 characters,
// widened to the value's length), value.
void list_program(const std::string& uname, const std::string& value, bool found) {
  say(padded("Program:", 8));
  say(padded(uname, std::max<size_t>(kNameField, value.size())));
  say(found ? std::string_view(value) : std::string_view("undefined variable"));
  inform("%1%  %2%  %3%");
}

// The layout is the count, then handle and name for each entry. read_table takes them in the same
// order, so the two must change together.
void write_table(const SymbolTable& t) {
  env_write(t.count());
  t.each([](int32_t, const SymbolTable::Entry& e) {
    env_write(e.handle);
    env_write_counted(e.name);
  });
}

void read_table(EnvReader& in, SymbolTable& t) {
  int32_t n = in.word(0, INT32_MAX);
  for (int32_t i = 0; i < n; ++i) {
    // Handles start at 1 because 0 means "no handle" throughout, as in SYMFND.
    int32_t handle = in.word(1, kPoolMax - 1);
    std::string name = in.counted(kNameMax);
    // Entries arrive in iteration order; a name met twice keeps the last handle read.
    t.append(name, handle);
    // Whether append stored the name or refused it as a duplicate, the name is present now, so
    // find cannot return null.
    t.find(name)->handle = handle;
  }
}

// Unlike SYMINI, this gives every handle back to the pool before dropping the tables.
void release_all() {
  SymbolTables& s = sym();
  s.global.clear();
  for (Scope& sc : s.scopes) sc.table.clear();
  s.scopes.clear();
  s.current = nullptr;
}

}  // namespace

// ---- fixed-field side ----------------------------------------------------------------------

void SYMINI() {
  SymbolTables& s = sym();
  // The tables are dropped without touching the pool: SYMINI starts from nothing.
  s.global = SymbolTable{};
  s.scopes.clear();
  // The pointer led into the scopes just cleared, so it must be reset with them.
  s.current = nullptr;
  // Numbering starts at 1, which leaves 0 free to mean "no current scope" in SYMCSC and SYMSND.
  s.counter = 1;
}

void SYMSET(Fstr name, Fstr value, const int32_t& length) {
  std::string n = upper(text_of(name));
  // A length outside the field is pulled into range: 10 for a field of 4 gives 4, and -1 gives 0.
  // Blanks within the length are kept as part of the value.
  int32_t len = std::clamp(length, 0, value.len());
  std::string v(value.data(), static_cast<size_t>(len));
  if (!n.empty() && n[0] == ':') {
    if (n == ":PROGRAM") {
      say(n);
      warnC("Program variable %1% is read-only", -1);
      return;
    }
    const SymbolHooks& h = sym().hooks;
    int32_t handle = h.program_lookup ? h.program_lookup(n.c_str()) : 0;
    if (handle == 0) {
      say(n);
      warnC("Program variable %1% does not exist", -1);
      return;
    }
    if (h.program_set) h.program_set(handle, v.c_str(), len);
    return;
  }
  SymbolTable* t = table_for(n);
  if (!t) return;  // no local scope yet: there is nowhere to keep a local variable
  int32_t handle = 0;
  // An existing variable keeps its handle and only the text behind it is replaced, so a handle
  // obtained earlier from SYMFND still names the variable.
  if (SymbolTable::Entry* e = t->find(n)) {
    handle = e->handle;
  } else {
    strnew(handle);
    t->add(n, handle);
  }
  strput(handle, Fstr(v), len);
}

void SYMVAL(Fstr name, Fstr result, int32_t& length, int32_t& found) {
  std::string n = upper(text_of(name));
  // The outputs are set to "not found" first, so every early return leaves them defined.
  result.clear();
  length = 0;
  found = 0;
  if (!n.empty() && n[0] == ':') {
    std::string value;
    if (program_value(n, value)) {
      result.set(value);
      // The reported length is what fits the caller's field, not the full length of the value.
      length = std::min(static_cast<int32_t>(value.size()), result.len());
      found = 1;
    }
    return;
  }
  SymbolTable* t = table_for(n);
  if (SymbolTable::Entry* e = t ? t->find(n) : nullptr) {
    strget(e->handle, result, length);
    found = 1;
    return;
  }
  // Reserved names are asked for only after the table lookup fails, so a user variable of the same
  // name takes precedence.
  if (const auto reserved = sym().hooks.reserved) {
    reserved(Fstr(n), result, length, found);
    // Only the lowest bit of the hook's answer counts: 3 becomes 1 and 2 becomes 0.
    found &= 1;
  }
}

// Looks in the tables alone, without the reserved or program hooks, and gives 0 when there is no
// entry.
void SYMFND(Fstr name, int32_t& handle) {
  std::string n = text_of(name);
  SymbolTable* t = table_for(n);
  SymbolTable::Entry* e = t ? t->find(n) : nullptr;
  handle = e ? e->handle : 0;
}

void SYMDEL(Fstr pattern, int32_t& status) {
  std::string p = text_of(pattern);
  // Status stays 0 when nothing matches or the pattern is empty; only a ':' pattern sets -1.
  status = 0;
  if (!p.empty() && p[0] == ':') {
    warnC("Cannot delete program symbols", -1);
    status = -1;
    return;
  }
  if (p.empty()) return;
  // A non-zero result is taken as a plain name without wildcards, which needs one lookup instead
  // of a scan.
  bool plain = chrvwdC(p.c_str()) != 0;
  std::string up = upper(p);
  SymbolTable* t = table_for(up);
  if (!t) return;
  if (plain) {
    if (SymbolTable::Entry* e = t->find(up)) {
      // The handle is released first because remove erases the entry that e points to.
      strrel(e->handle);
      t->remove(up);
    }
    return;
  }
  // The loop walks copies, so removing entries does not disturb it.
  for (const SymbolTable::Entry& e : t->match(up)) {
    strrel(e.handle);
    t->remove(e.name);
  }
}

// A positive code selects the scope of that number, and an unknown number leaves the current one
// in place. 0 opens a scope, -1 adds a reference to the current one, -2 drops a reference, and -4
// clears the globals.
void SYMSCP(const int32_t& code) {
  SymbolTables& s = sym();
  if (code > 0) {
    for (Scope& sc : s.scopes)
      if (sc.number == code) {
        s.current = &sc;
        break;
      }
    return;
  }
  switch (code) {
    case 0: {
      s.scopes.emplace_front();
      Scope& sc = s.scopes.front();
      sc.refs = 1;
      // The counter only moves forward here, so a freed scope's number is not given to a later
      // one.
      sc.number = s.counter++;
      s.current = &sc;
      return;
    }
    case -1:
      if (s.current) ++s.current->refs;
      return;
    case -2:
      if (!s.current) return;
      --s.current->refs;
      // Only the newest scope is freed; an older one stays, with its count at 0.
      if (s.current->refs <= 0 && s.current == &s.scopes.front()) {
        s.current->table.clear();
        s.scopes.pop_front();
        // The newest remaining scope becomes current, not the one selected before. With scopes 3,
        // 2 and 1 and 1 selected, opening 4 and then ending it leaves 3 current.
        s.current = s.scopes.empty() ? nullptr : &s.scopes.front();
      }
      return;
    case -4:
      s.global.clear();
      return;
    default:
      return;
  }
}

void SYMLST(const int32_t& kind) {
  switch (kind) {
    case 1:
      inform("Local:");
      list_table(local_table(), "   No local variables defined");
      return;
    case 2:
      inform("Global:");
      list_table(&sym().global, "   No global variables defined");
      return;
    case 3:
      inform("Program:");
      list_entry(":PROGRAM", program_name());
      if (sym().hooks.program_list) sym().hooks.program_list();
      return;
    default:
      QEXMSG(3, Fstr("invalid symbol type (SYMLST)"));
  }
}

void SYMLSP(Fstr pattern) {
  std::string p = text_of(pattern);
  if (p == "*") {
    SYMLST(1);
    SYMLST(2);
    SYMLST(3);
    return;
  }
  if (p == ".*") return SYMLST(2);
  if (p == ":*") return SYMLST(3);
  // An empty pattern counts as a plain local name and is reported like any other single name.
  bool plain = p.empty() || chrvwdC(p.c_str()) != 0;
  std::string up = upper(p);
  char cls = up.empty() ? ' ' : up[0];
  if (plain) {
    if (cls == ':') {
      std::string value;
      bool found = program_value(up, value);
      list_program(up, value, found);
      return;
    }
    SymbolTable* t = table_for(up);
    SymbolTable::Entry* e = t ? t->find(up) : nullptr;
    say(padded(cls == '.' ? "Global:" : "Local:", 8));
    say(padded(up, kNameField));
    say(e ? strview(e->handle) : std::string_view("undefined variable"));
    inform("%1%  %2%  %3%");
    return;
  }
  if (cls == ':') {
    if (chrmwdC(up.c_str(), ":PROGRAM") == 0) list_program(":PROGRAM", program_name(), true);
    if (sym().hooks.program_list_matching) sym().hooks.program_list_matching(up.c_str());
    return;
  }
  // The class word is part of the template here, so two values are queued per line instead of the
  // three used for a plain name.
  const char* tmpl = cls == '.' ? "Global:   %1%  %2%" : "Local:    %1%  %2%";
  SymbolTable* t = table_for(up);
  std::vector<SymbolTable::Entry> matches = t ? t->match(up) : std::vector<SymbolTable::Entry>{};
  // The pattern itself is reported as undefined; the loop below then has nothing to do.
  if (matches.empty()) {
    say(padded(up, kNameField));
    say("undefined variable");
    inform(tmpl);
  }
  for (const SymbolTable::Entry& e : matches) {
    say(padded(e.name, kNameField));
    say(strview(e.handle));
    inform(tmpl);
  }
}

void SYMLSF(const int32_t& kind, Fstr pattern, Fstr format, Fstr file) {
  std::string fname = text_of(file);
  // The file is closed on every way out of the function, and the deleter is not run while the
  // pointer is null.
  std::unique_ptr<FILE, int (*)(FILE*)> out(nullptr, std::fclose);
  if (!fname.empty()) {
    // Append mode keeps what the file already holds, so repeated listings accumulate.
    out.reset(std::fopen(fname.c_str(), "a+"));
    if (!out) {
      say(fname);
      warnC("Cannot open file %1%", -1);
      return;
    }
  }
  std::vector<SymbolTable::Entry> selected;
  auto select = [&](SymbolTable* t, const std::string& pat) {
    if (!t) return;
    std::vector<SymbolTable::Entry> m = t->match(pat);
    selected.insert(selected.end(), m.begin(), m.end());
  };
  std::string p = upper(text_of(pattern));
  // A pattern overrides kind. Without one, 1 selects locals, 2 globals, and 3 or more globals
  // followed by locals.
  if (!p.empty()) {
    select(table_for(p), p);
  } else if (kind == 1) {
    select(local_table(), "*");
  } else if (kind == 2) {
    select(&sym().global, ".*");
  } else if (kind >= 3) {
    select(&sym().global, ".*");
    select(local_table(), "*");
  }
  std::string tmpl = text_of(format);
  for (const SymbolTable::Entry& e : selected) {
    std::string_view value = strview(e.handle).substr(0, kValueMax);
    // An empty value is queued as a single blank.
    if (value.empty()) value = " ";
    say(e.name);
    say(value);
    // Room for the format, one name, one value and 64 spare characters: 10, 5 and 20 give 99.
    // MESSUB reports the length used and the line is then cut to it.
    std::string line(tmpl.size() + e.name.size() + value.size() + 64, ' ');
    int32_t length = 0;
    MESSUB(Fstr(tmpl), Fstr(line.data(), static_cast<int32_t>(line.size())), length);
    line.resize(static_cast<size_t>(length));
    if (out) {
      line.push_back('\n');
      std::fwrite(line.data(), 1, line.size(), out.get());
    } else {
      say(line);
      inform("%1%");
    }
  }
}

void SYMCSC(int32_t& number) { number = sym().current ? sym().current->number : 0; }
void SYMCNL(int32_t& count) { count = local_table() ? local_table()->count() : 0; }
void SYMCNG(int32_t& count) { count = sym().global.count(); }

// The name is made from a fresh pool handle, so handle 42 gives "$$$00042". No table entry is
// made, so the handle is the caller's to release.
void SYMSCR(Fstr name, int32_t& length, int32_t& handle) {
  strnew(handle);
  if (handle > kScratchMax) {
    // Five digits cannot name this handle: no scratch name (the caller reports the failure).
    strrel(handle);
    handle = 0;
    length = 0;
    name.clear();
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "$$$%05d", handle);
  name.set(text);
  length = std::min(8, name.len());
}

// Undoes SYMSCR's naming: "$$$00042" gives 42. Anything but exactly three '$' and five digits
// gives 0; whether the handle is still in use is not checked.
void SYMQSC(Fstr name, const int32_t& length, int32_t& number) {
  number = 0;
  if (length != 8 || name.len() < 8) return;
  const char* s = name.data();
  if (s[0] != '$' || s[1] != '$' || s[2] != '$') return;
  int32_t n = 0;
  for (int32_t i = 3; i < 8; ++i) {
    if (s[i] < '0' || s[i] > '9') return;
    n = n * 10 + (s[i] - '0');
  }
  number = n;
}

void SYMDMP() {
  auto dump = [](const SymbolTable& t) {
    for (int32_t b = 0; b < kBuckets; ++b) {
      const auto& chain = t.chain(b);
      for (size_t i = 0; i < chain.size(); ++i) {
        // The link is shown as the position of the next entry in its chain, 0 at its end.
        queue_value(b);
        say(chain[i].name);
        // Positions count from 1 and i from 0, so the next entry is i + 2. A chain of three shows
        // 2, 3 and 0.
        queue_value(i + 1 < chain.size() ? static_cast<int32_t>(i + 2) : 0);
        inform("i,s,next are: %1% %2%  %3%\n");
      }
    }
  };
  inform("\nDumping global symbols\n");
  if (sym().global.count() == 0)
    inform("   No global variables defined");
  else
    dump(sym().global);
  inform("Dumping local symbols\n");
  for (const Scope& sc : sym().scopes) {
    inform("contents of a hash table\n");
    if (sc.table.count() == 0)
      inform("   No local variables defined");
    else
      dump(sc.table);
  }
}

void SYMFRE() {
  // Released with the whole pool at interpreter release: the handles are not given back one by one.
  SYMINI();
}

// SYMRCV reads these items back in exactly this order. Scopes are written newest first.
void SYMSND(const int32_t&) {
  SymbolTables& s = sym();
  env_write(s.counter);
  env_write(s.current ? s.current->number : 0);
  write_table(s.global);
  env_write(static_cast<int32_t>(s.scopes.size()));
  for (const Scope& sc : s.scopes) {
    env_write(sc.refs);
    env_write(sc.number);
    write_table(sc.table);
  }
}

void SYMRCV() {
  release_all();
  SymbolTables& s = sym();
  EnvReader in("Cannot read from symbol environment file");
  s.counter = in.word(1, INT32_MAX);
  // Scope numbers lie below the counter, so the current number is limited by it; 0 means none was
  // current.
  int32_t current = in.word(0, s.counter - 1);
  read_table(in, s.global);
  int32_t n = in.word(0, INT32_MAX);
  bool current_found = current == 0;
  for (int32_t i = 0; i < n; ++i) {
    // Adding at the back keeps the written order, so the newest scope is again at the front, where
    // SYMSCP expects it.
    s.scopes.emplace_back();
    Scope& sc = s.scopes.back();
    sc.refs = in.word();
    // Scope numbers are never reused: every one lies below the counter.
    sc.number = in.word(1, s.counter - 1);
    current_found = current_found || sc.number == current;
    read_table(in, sc.table);
  }
  // A current number that matches none of the scopes read is treated as a bad environment file.
  if (!current_found) in.fail();
  // The test for 0 matters: SYMSCP(0) would open a new scope instead of leaving none current.
  if (current > 0) SYMSCP(current);
}

// ---- NUL-terminated side -------------------------------------------------------------------

void symsetC(const char* name, const char* value, int32_t length) {
  // The value ends at the first NUL or at length, whichever comes first: "ab" with length 5 is
  // stored as 2 characters. A negative length counts as 0.
  std::string v = value ? std::string(value, strnlen(value, static_cast<size_t>(std::max(length, 0)))) : std::string();
  SYMSET(Fstr(name ? name : ""), Fstr(v), static_cast<int32_t>(v.size()));
}

void symlsvC(const char* name, char* buffer, int32_t capacity, int32_t* length, int32_t* found) {
  int32_t len = 0, f = 0;
  if (buffer && capacity > 0) {
    // One byte is held back for the NUL, so a capacity of 10 yields at most 9 characters. Without
    // a usable buffer no lookup is made and found is 0.
    SYMVAL(Fstr(name ? name : ""), Fstr(buffer, capacity - 1), len, f);
    buffer[len] = '\0';
  }
  if (length) *length = len;
  if (found) *found = f;
}

int32_t symfndC(const char* name) {
  int32_t h = 0;
  SYMFND(Fstr(name ? name : ""), h);
  return h;
}

int32_t symdelC(const char* pattern) {
  int32_t status = 0;
  SYMDEL(Fstr(pattern ? pattern : ""), status);
  return status;
}

void symlspC(const char* pattern) { SYMLSP(Fstr(pattern ? pattern : "")); }

void symlsfC(int32_t kind, const char* pattern, const char* format, const char* file) {
  SYMLSF(kind, Fstr(pattern ? pattern : ""), Fstr(format ? format : ""), Fstr(file ? file : ""));
}

void symscrC(char* buffer, int32_t capacity, int32_t* length, int32_t* handle) {
  char name[8];
  int32_t len = 0, h = 0;
  SYMSCR(Fstr(name, 8), len, h);
  if (buffer && capacity > 0) {
    // The name is cut to leave room for the NUL: capacity 6 turns "$$$00042" into "$$$00" with
    // length 5. The handle is still returned whole.
    int32_t n = std::min(len, capacity - 1);
    std::memcpy(buffer, name, static_cast<size_t>(n));
    buffer[n] = '\0';
    len = n;
  }
  if (length) *length = len;
  if (handle) *handle = h;
}

int32_t symqscC(const char* name, int32_t length) {
  // strnlen reads no further than 8 characters, so a shorter string is refused before it is viewed
  // as an 8-wide field.
  if (!name || strnlen(name, 8) < 8) return 0;
  int32_t number = 0;
  SYMQSC(Fstr(const_cast<char*>(name), 8), length, number);
  return number;
}

}  // namespace qex

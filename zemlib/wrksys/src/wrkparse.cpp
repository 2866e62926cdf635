// Qualified QIRO table names: parsing, placing, splitting and building, and the registered
// library list.
#include "wrksys/wrkparse.h"

#include <cctype>
#include <cstring>
#include <list>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "kllib/kldef.h"
#include "kllib/klserver.h"
#include "mobase/dirs.h"
#include "mobase/names.h"
#include "mofeat/wrk.h"

namespace {

using base::lower;
using base::upper;

constexpr size_t kMaxName = 255;  // characters of a qualified name

struct LibraryEntry {
  std::string database, library;  // upper case
};

// The registered library list, newest entry first.
struct WrkLibBlock {
  std::list<LibraryEntry> entries;
};
WrkLibBlock wrklib;

bool same(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// The base library's join of a directory and a name; empty when it fails.
std::string join(const std::string& dir, const std::string& name) {
  std::vector<char> buf(dir.size() + name.size() + 2);
  if (ejoinC(dir.c_str(), name.c_str(), buf.data(), static_cast<int32_t>(buf.size())) != 0) return {};
  return buf.data();
}

// An absolute, normalised path with its case kept (no substitution); empty when it fails.
std::string resolved(const std::string& path) {
  std::vector<char> buf(path.size() + 4096);
  anameC(path.c_str(), buf.data(), static_cast<int32_t>(buf.size()), -17);
  return buf.data();
}

// The rest of a name: the table alone, or directory!owner!table. The first separator is the
// first "!", or without one the first ":"; the second the next "!" after it, else the next ":".
bool split_rest(const std::string& rest, std::string& dir, std::string& owner, std::string& table) {
  size_t first = rest.find('!');
  if (first == std::string::npos) first = rest.find(':');
  if (first == std::string::npos) {
    dir.clear();
    owner.clear();
    table = rest;
    return true;
  }
  size_t second = rest.find('!', first + 1);
  if (second == std::string::npos) second = rest.find(':', first + 1);
  if (second == std::string::npos) return false;
  dir = rest.substr(0, first);
  owner = rest.substr(first + 1, second - first - 1);
  table = rest.substr(second + 1);
  return true;
}

// Reads a name into its parts, completing database and library from the list: steps shared by
// parsing and splitting. Directory and owner stay empty when not given.
bool read_name(const char* name, WrkTable& t, std::string& rest) {
  t = WrkTable{};
  if (!name) return false;
  const std::string n(name);
  if (n.size() > kMaxName) return false;
  std::vector<size_t> at;
  for (size_t i = 0; i < n.size(); ++i)
    if (n[i] == '@') at.push_back(i);
  std::string db, lib;
  if (at.size() == 2) {
    db = n.substr(0, at[0]);
    lib = n.substr(at[0] + 1, at[1] - at[0] - 1);
    rest = n.substr(at[1] + 1);
  } else if (at.size() == 1) {
    lib = n.substr(0, at[0]);
    rest = n.substr(at[0] + 1);
  } else {
    return false;
  }
  if (db.empty()) {
    // The database (and for @@rest the library) from the list: by the library, else the only
    // entry.
    std::string found_db, found_lib;
    const bool by_library = !lib.empty() && wrk_find_library(1, lib.c_str(), found_db, found_lib) == 0;
    if (!by_library && wrk_find_library(0, nullptr, found_db, found_lib) != 0) return false;
    db = found_db;
    if (at.size() == 2 && lib.empty()) lib = found_lib;
  }
  if (rest.empty() || !split_rest(rest, t.dir, t.owner, t.table) || t.table.empty()) return false;
  for (const std::string* part : {&db, &lib, &t.dir, &t.owner, &t.table})
    if (!kl_safe_part(*part)) return false;
  t.database = db;
  t.library = lib;
  return true;
}

int32_t failed(WrkTable& out) {
  out = WrkTable{};
  return -1;
}

}  // namespace

int32_t wrk_parse_table(const char* name, WrkTable& out) {
  WrkTable t;
  std::string rest;
  if (!read_name(name, t, rest)) return failed(out);
  const KlDbRec* def = kl_get_dbdef(lower(t.database).c_str());
  if (!def) return failed(out);
  // The tables directory of the library, or of the database level.
  const std::string tables =
      join(join(def->location, t.library.empty() ? std::string("kelvarn") : lower(t.library)), "qirotabs");
  const std::string dir = t.dir.empty() ? std::string("qiro") : lower(t.dir);
  if (t.owner.empty()) t.owner = "zem";
  std::vector<DirEntry> entries;
  if (tables.empty() || dentriesC(tables.c_str(), entries) != 0) return failed(out);
  bool found = false;
  for (const DirEntry& e : entries) {
    if (e.kind != kEntryDir) continue;
    const std::string candidate = join(join(tables, e.name), dir);
    if (!candidate.empty() && infexfC(t.table.c_str(), candidate.c_str(), t.owner.c_str()) != 0) {
      t.dir = resolved(candidate);
      t.subdir = e.name;
      found = true;
      break;
    }
  }
  if (!found) {
    // Not there yet: where the server would keep it, else the place of new tables.
    int32_t pair[2] = {0, 0};
    char place[256] = "";
    kl_server_lookup(name, 0, 0, pair, place, sizeof place);
    std::string sdir, sowner, stable;
    if (std::string_view(place).find_first_not_of(' ') != std::string_view::npos &&
        split_rest(place, sdir, sowner, stable) && !stable.empty()) {
      t.dir = sdir;
      t.owner = sowner;
      t.table = stable;
    } else {
      t.dir = resolved(join(join(tables, "1"), dir));
    }
    t.subdir = "1";
  }
  if (t.dir.empty()) return failed(out);
  t.table = upper(t.table);
  t.database = upper(t.database);
  t.library = upper(t.library);
  t.subdir = upper(t.subdir);
  out = t;
  return 0;
}

int32_t wrk_split_table(const char* name, WrkTable& out) {
  WrkTable t;
  std::string rest;
  if (!read_name(name, t, rest)) return failed(out);
  out.database = upper(t.database);
  out.library = upper(t.library);
  out.dir = t.dir.empty() ? std::string("QIRO") : upper(t.dir);
  out.owner = t.owner.empty() ? std::string("zem") : t.owner;
  out.table = upper(t.table);
  out.subdir.clear();
  return 0;
}

int32_t wrk_qualify_table(const char* database, const char* library, const char* dir, const char* owner,
                          const char* table, std::string& name) {
  name.clear();
  if (!database || !library || !dir || !owner || !table || !*table) return -1;
  std::string path(dir);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string last = path.empty() ? std::string("QIRO") : efile_of(path);
  const std::string who = *owner ? std::string(owner) : std::string("zem");
  std::string db(database), lib(library);
  if (db.empty()) {
    std::string found_db, found_lib;
    if (!lib.empty()) {
      if (wrk_find_library(1, lib.c_str(), found_db, found_lib) != 0 &&
          wrk_find_library(0, nullptr, found_db, found_lib) != 0)
        return -1;
    } else {
      if (wrk_find_library(0, nullptr, found_db, found_lib) != 0) return -1;
      lib = found_lib;
    }
    db = found_db;
  }
  name = upper(db) + "@" + upper(lib) + "@" + last + "!" + who + "!" + upper(table);
  return 0;
}

int32_t wrk_add_library(const char* database, const char* library) {
  if (!database || !library) return -1;
  for (const LibraryEntry& e : wrklib.entries)
    if (same(e.database, database) && same(e.library, library)) return 0;
  try {
    wrklib.entries.push_front(LibraryEntry{upper(database), upper(library)});
  } catch (const std::bad_alloc&) {
    return -2;
  }
  return 0;
}

int32_t wrk_remove_library(const char* database, const char* library) {
  if (!database || !library) return -1;
  const std::string db(database), lib(library);
  wrklib.entries.remove_if([&](const LibraryEntry& e) {
    return (db.empty() || same(e.database, db)) && (lib.empty() || same(e.library, lib));
  });
  return 0;
}

int32_t wrk_find_library(int32_t type, const char* name, std::string& database, std::string& library) {
  database.clear();
  library.clear();
  const auto& list = wrklib.entries;
  if (list.empty() || type < 0 || type > 2 || (type != 0 && (!name || !*name))) return -1;
  const LibraryEntry* hit = nullptr;
  if (type == 0) {
    if (list.size() != 1) return -1;
    hit = &list.front();
  } else {
    for (const LibraryEntry& e : list) {
      if (!same(type == 1 ? e.library : e.database, name)) continue;
      if (type == 1) {
        hit = &e;
        break;
      }
      if (hit) return -1;  // two entries of the database
      hit = &e;
    }
    if (!hit) return -1;
  }
  database = hit->database;
  library = hit->library;
  return 0;
}

// ---- Fixed-field wrappers -----------------------------------------------------------------

namespace {

// Copies the results into fields: false (every field blank) when one does not fit.
bool put_all(std::initializer_list<std::pair<Fstr, const std::string*>> fields) {
  bool fits = true;
  for (const auto& [f, s] : fields) fits = fits && static_cast<int32_t>(s->size()) <= f.len();
  for (const auto& [f, s] : fields) {
    if (fits)
      f.set(*s);
    else
      f.clear();
  }
  return fits;
}

// A name of the list through a fixed field: at most 31 characters.
std::string list_name(Fstr f) { return f.str().substr(0, 31); }

}  // namespace

void WRKPARSE_F(Fstr name, Fstr directory, Fstr owner, Fstr table, Fstr database, Fstr library, Fstr subdir,
                int32_t& status) {
  WrkTable t;
  status = wrk_parse_table(name.str().c_str(), t);
  if (!put_all({{directory, &t.dir}, {owner, &t.owner}, {table, &t.table}, {database, &t.database},
                {library, &t.library}, {subdir, &t.subdir}}))
    status = -1;
}

void WRKSPLIT_F(Fstr name, Fstr database, Fstr library, Fstr directory, Fstr owner, Fstr table, int32_t& status) {
  WrkTable t;
  status = wrk_split_table(name.str().c_str(), t);
  if (!put_all({{database, &t.database}, {library, &t.library}, {directory, &t.dir}, {owner, &t.owner},
                {table, &t.table}}))
    status = -1;
}

void WRKQTN_F(Fstr database, Fstr library, Fstr directory, Fstr owner, Fstr table, Fstr name, int32_t& status) {
  std::string n;
  status = wrk_qualify_table(database.str().c_str(), library.str().c_str(), directory.str().c_str(),
                             owner.str().c_str(), table.str().c_str(), n);
  if (!put_all({{name, &n}})) status = -1;
}

void WRKADDLIB_F(Fstr database, Fstr library, int32_t& status) {
  status = wrk_add_library(list_name(database).c_str(), list_name(library).c_str());
}

void WRKREMLIB_F(Fstr database, Fstr library, int32_t& status) {
  status = wrk_remove_library(list_name(database).c_str(), list_name(library).c_str());
}

void WRKFINDLIB_F(const int32_t& type, Fstr name, Fstr database, Fstr library, int32_t& status) {
  std::string db, lib;
  status = wrk_find_library(type, list_name(name).c_str(), db, lib);
  put_all({{database, &db}, {library, &lib}});
}

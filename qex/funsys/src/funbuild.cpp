// The value-list builders of the choice functions and the library-name resolvers.
//
// Map libraries come from the catalogue LIBRARIES and their own tables (zemlib/ldsys,
// zemlib/mllsys), Kelvarn libraries from the database definitions (zemlib/kllib). The Kelvarn
// catalogue's queries are not answered yet: their lists are empty and a named database is
// reported invalid.
#include "qex/funbuild.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "body.h"
#include "kllib/kldef.h"
#include "ldsys/ldsys.h"
#include "mllsys/mllsys.h"
#include "mobase/maplib.h"
#include "mobase/tok.h"
#include "qex/fundset.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/mesdir.h"
#include "mobase/names.h"
#include "mobase/lun.h"
#include "mofeat/qiro.h"
#include "qex/entry.h"
#include "qex/funitem.h"
#include "qex/funlist.h"
#include "qex/funpres.h"
#include "qex/smgsys.h"
#include "qex/strlist.h"
#include "stubs/dmap.h"
#include "stubs/dstb.h"

namespace qex {

namespace {

// Appends one entry to the string list.
void add(const std::string& text, int32_t& count, int32_t& width) {
  // The count goes up first, so entries are numbered from 1. `width` grows to the longest text
  // without its trailing blanks. Callers clear the list and zero both numbers before the first
  // entry.
  ++count;
  LSTSET(Fstr(text), count, static_cast<int32_t>(text.size()));
  width = std::max(width, Fstr(text).lenchr());
}

void report(const std::string& text) { NONFTL(Fstr(text), -1); }

// A message with one value.
void report(const char* tmpl, const std::string& value) {
  // The value must be set before the message is issued, since the template only holds the place
  // `%1%` for it.
  MESCHR(Fstr(value), static_cast<int32_t>(value.size()), -1);
  NONFTL(Fstr(tmpl), -1);
}

// A QIRO table read record by record: two items decoded as text; closed when it goes.
struct Table {
  // The status starts as a failure, so a table that was never opened isn't closed by the
  // destructor.
  int32_t handle = 0, nrec = 0, reclen = 0, status = -1;
  int32_t desc[2][mofeat::kItemDesc] = {};
  std::vector<int32_t> rec;
  // Closing here covers the early returns of the functions that hold a table. A table must not be
  // copied, or the same handle would be closed twice.
  ~Table() {
    if (handle > 0 && status == 0) INFCLS(handle);
  }
  // Finds an item by name and keeps its description in slot 0 or 1, the only two there are. `text`
  // decodes with the description of the same slot, so this has to succeed first.
  bool item(const char* name, int32_t slot) {
    int32_t found = 0;
    INFEXI(handle, Fstr(name), static_cast<int32_t>(std::strlen(name)), desc[slot], found);
    return found != 0;
  }
  bool read(int32_t r) {
    // The buffer is sized in 4-byte words, with one extra for the remainder: a record length of 42
    // gives 11 words, or 44 bytes. A zero or negative length still gives one word.
    rec.assign(static_cast<size_t>(std::max(reclen, 0)) / 4 + 1, 0);
    int32_t st = 0;
    INFGET(handle, r, rec.data(), st);
    return st == 0;
  }
  // Decodes from the record last read, so `read` must have succeeded before. An item that can't be
  // decoded gives an empty string, which callers treat like a blank one.
  std::string text(int32_t slot, int32_t width) {
    std::vector<char> buf(static_cast<size_t>(width), ' ');
    Fstr f(buf.data(), width);
    double value = 0;
    int32_t st = 0;
    INFDEC(rec.data(), desc[slot], value, f, st);
    return st == 0 ? f.str() : std::string();
  }
};

// The layers of a library directory whose coverage matches the wild card: every one for class
// kind 1, else those whose coverage holds a data set of that kind and subkind ([EXISTS]).
// False when the layers table cannot be opened.
bool list_layers(const std::string& library, const std::string& covers, int32_t class_kind, int32_t subkind,
                 int32_t& count, int32_t& width, int32_t& status) {
  Table t;
  Ftext<128> dir(library);
  MLOPEN(dir, 2, t.handle, t.nrec, t.reclen, t.status);
  // A table that opens but lacks either item counts as not opened, and `status` is left as the
  // caller set it.
  if (t.status != 0 || !t.item("NAME", 0) || !t.item("COVERAGE", 1)) return false;
  for (int32_t r = 1; r <= t.nrec; ++r) {
    if (!t.read(r)) continue;
    const std::string layer = Fstr(t.text(0, 16)).str(), coverage = Fstr(t.text(1, 32)).str();
    // `CHRMWD` answers 0 for a match. The coverage is put in upper case for this comparison only;
    // the path below is built from its stored spelling.
    if (layer.empty() || CHRMWD(Fstr(covers), Fstr(upper_case(coverage))) != 0) continue;
    // Only kind 1 with subkind 1 takes a layer unchecked; kind 1 with another subkind still has to
    // pass the existence test.
    bool take = class_kind == 1 && subkind == 1;
    if (!take) {
      Ftext<128> path;
      MLNAME(dir, Fstr(coverage), 0, path);
      int32_t exists = 0;
      // With a blank path the test is skipped and `exists` stays 0, so the layer is left out.
      if (!path.f().blank()) FUNEXI(path, Fstr(""), class_kind, subkind, exists);
      take = exists != 0;
    }
    if (take) add(layer, count, width);
  }
  status = 0;
  return true;
}

// The Kelvarn catalogue query: no database or connection is defined. The queries that list
// top-level objects (1 connections, 2 databases, 13 historical views) answer nothing; the
// queries about the contents of a named database, library or connection report it invalid
// (status 1).
void catalogue_query(int32_t query, std::string& answer, int32_t& status) {
  // The answer is empty even for status 0, so `FUNLDB` then succeeds with an empty list.
  answer.clear();
  status = query == 1 || query == 2 || query == 13 ? 0 : 1;
}

// Asks a map-display source for its names, first and then next, until it reports the end.
template <class Next>
void display_names(Next next, int32_t& count, int32_t& width) {
  // Both numbers are zeroed here, so callers only have to clear the string list themselves.
  count = width = 0;
  for (int32_t first = 1;; first = 0) {
    Ftext<128> name;
    int32_t end = 0;
    next(first, name.f(), end);
    // Only an end flag of 1 stops the loop; with any other value the name just fetched is added.
    // The source therefore has to report 1 at some point.
    if (end == 1) return;
    add(name.str(), count, width);
  }
}

}  // namespace

void FUNLFL(Fstr pattern, const int32_t& kind, const int32_t& subkind, const int32_t& no_extension,
            int32_t& count, int32_t& width, int32_t& status) {
  count = width = status = 0;
  LSTCLR();
  // A blank pattern lists everything in the directory.
  const std::string given = pattern.blank() ? "*" : pattern.str();
  char full[129], dir[129], entry[129];
  // The directory and the entry are both taken from the name `ANAME` writes, not from the given
  // pattern, so this call comes first. The entry part then serves as the wild card.
  ANAME(Fstr(given), Fstr(full, 128), -17);
  EDIR(Fstr(full, 128), Fstr(dir, 128));
  EFILE(Fstr(full, 128), Fstr(entry, 128));
  const std::string component = Fstr(entry, 128).str();
  if (kind == 50) {
    // Table names are kept in lower case.
    FUNLIN(Fstr(dir, 128), Fstr("ZEM"), Fstr(lower_case(component)), no_extension, count, width, status);
    return;
  }
  FUNLFI(Fstr(component), Fstr(dir, 128), subkind, no_extension, count, width, status);
}

void FUNLLB(Fstr name, const int32_t& kind, int32_t& count, int32_t& width, int32_t& status) {
  // Kind 10 lists the catalogue's libraries, with the name as a wild card; kind 11 lists the tiles
  // of the one library named.
  if (kind != 10 && kind != 11) FATAL(Fstr("Invalid CODE (FUNLLB)"), -1);
  count = width = status = 0;
  LSTCLR();
  const std::string wanted = upper_case(name.str());
  if (kind == 10) {
    // The catalogue's libraries whose directory exists and whose name matches.
    Ftext<128> dir;
    MLNAME(Fstr(" "), Fstr(" "), 101, dir);
    Table t;
    // When the directory is blank the table isn't opened and its status keeps the initial failure;
    // the test below catches both cases with one message.
    if (!dir.f().blank()) VIVIRU(Fstr("LIBRARIES"), dir, Fstr("ZEM"), 1, t.handle, t.nrec, t.reclen, t.status);
    if (dir.f().blank() || t.status != 0 || !t.item("NAME", 0) || !t.item("LOCATION", 1)) {
      report("Error accessing LIBRARIES");
      status = -12;
      return;
    }
    const std::string pattern = wanted.empty() ? "*" : wanted;
    for (int32_t r = 1; r <= t.nrec; ++r) {
      if (!t.read(r)) continue;
      const std::string library = upper_case(t.text(0, 128));
      Ftext<128> location, platform;
      location.f().set(t.text(1, 128));
      UNIX2WIN(location, platform);
      // Starting at -1 means that a blank location counts as no directory, since only 0 from
      // `DEXIST` lets the library into the list.
      int32_t is_dir = -1;
      if (!platform.f().blank()) DEXIST(platform, is_dir);
      if (is_dir == 0 && CHRMWD(Fstr(pattern), Fstr(library)) == 0) add(library, count, width);
    }
    return;
  }
  Ftext<128> location;
  int32_t st = 0;
  LDREAD(Fstr(wanted), location, st);
  if (st != 0) {
    report("Library does not exist");
    status = -14;
    return;
  }
  Table t;
  MLOPEN(location, 1, t.handle, t.nrec, t.reclen, t.status);
  if (t.status != 0 || !t.item("TILE-NAME", 0) || !t.item("LOCATION", 1)) {
    report("Error accessing INDEX.PAT");
    status = -13;
    return;
  }
  // The first record is passed over, so an index with a single record lists nothing. Tiles with a
  // blank location and records that can't be read are skipped without a message.
  for (int32_t r = 2; r <= t.nrec; ++r)
    if (t.read(r) && !Fstr(t.text(1, 128)).blank()) add(upper_case(t.text(0, 32)), count, width);
}

void FUNLLY(Fstr library, Fstr, const int32_t& kind, const int32_t& subkind, int32_t& count, int32_t& width,
            int32_t& status) {
  count = width = status = 0;
  LSTCLR();
  // Only the first 32 characters of the name count, in the lookup as well as in the message.
  const std::string name = upper_case(library.str()).substr(0, 32);
  Ftext<128> location;
  int32_t st = 0;
  LDREAD(Fstr(name), location, st);
  if (st != 0) {
    report("Library %1% does not exist", name);
    status = -12;
    return;
  }
  // Kinds here start at 21: 21 becomes class kind 1, 22 becomes 2. The wild card `*` leaves the
  // choice to the class test alone.
  list_layers(location.str(), "*", kind - 20, subkind, count, width, status);
}

void FUNLAL(Fstr library, Fstr, const int32_t& kind, const int32_t& subkind, int32_t& count, int32_t& width,
            int32_t& status) {
  count = width = status = 0;
  LSTCLR();
  std::string name = library.str().substr(0, std::min(32, library.len())), covers = "*";
  // "library.wild": the wild card of the layers' coverages after the last point.
  const size_t point = name.rfind('.');
  // The text is split at its last point, and only if `chrvwdC` returns 0 for the whole of it:
  // "lib.ro*" then gives the library "lib" and the wild card "RO*". The wild card is copied before
  // the erase, which would remove it.
  if (point != std::string::npos && chrvwdC(name.c_str()) == 0) {
    covers = upper_case(name.substr(point + 1));
    name.erase(point);
  }
  Ftext<128> path;
  int32_t st = 0;
  KL_LIBPTH_F(Fstr(upper_case(name)), path, st);
  // Two runs of kinds share the class kinds: 21 to 24 become 1 to 4, and from 25 on the count
  // starts again at 1.
  const int32_t class_kind = kind - 20 > 4 ? kind - 24 : kind - 20;
  // When the library has no path the layers aren't looked at; both failures give the same message
  // and status.
  if (st != 0 || !list_layers(path.str(), covers, class_kind, subkind, count, width, status)) {
    report("Cannot open layer file");
    status = -13;
  }
}

void FUNLDB(Fstr name, Fstr second, const int32_t& kind, const int32_t& subkind, int32_t& count, int32_t& width,
            int32_t& status) {
  if (kind < 12 || kind > 18 || kind == 16) FATAL(Fstr("Invalid CODE (FUNLDB)"), -1);
  count = width = status = 0;
  LSTCLR();
  const std::string first = name.str(), wild = second.str();
  int32_t query = 0;
  const char* bad1 = nullptr;
  const char* bad2 = "Invalid wild card: %1%.";
  std::string value1 = first;
  // Each kind picks its query and the messages for a bad first or second argument. A null message
  // means that a failure of that argument is returned without a report; kind 18 takes the default
  // and has neither.
  switch (kind) {
    case 12: query = 2; bad1 = "Invalid wild card: %1%."; bad2 = nullptr; break;
    case 13: query = 4; bad1 = "Invalid database: %1%."; break;
    case 14: query = 8; bad1 = "Invalid database or library: %1%."; break;
    case 15: {
      // database@connection; a name without "@", or with it first, lists nothing.
      const size_t at = first.find('@');
      // This return leaves status 0 and an empty list, so a missing connection isn't an error.
      if (at == std::string::npos || at == 0) return;
      query = 9;
      bad1 = "Invalid database or connection: %1%.";
      break;
    }
    case 17: query = 13; bad1 = "Invalid wild card: %1%."; bad2 = nullptr; value1 = first; break;
    default: query = 1; bad1 = bad2 = nullptr; break;
  }
  (void)subkind;
  std::string answer;
  int32_t st = 0;
  catalogue_query(query, answer, st);
  // For kind 15 the failures above 1 move down by one, so 1 and 2 both blame the database or
  // connection and 3 blames the wild card.
  if (kind == 15 && st > 1) --st;
  if (st == 1 && bad1) report(bad1, value1);
  if (st == 2 && bad2) report(bad2, wild);
  if (st != 0) {
    status = st;
    return;
  }
  answer = upper_case(answer);
  size_t from = 0;
  // The bound includes the size itself so that the piece after the last comma is handled too.
  // Empty pieces are dropped: "A,,B" adds A and B, and an empty answer adds nothing.
  while (from <= answer.size()) {
    const size_t comma = std::min(answer.find(',', from), answer.size());
    const std::string piece = Fstr(answer.substr(from, comma - from)).str();
    if (!piece.empty()) add(piece, count, width);
    from = comma + 1;
  }
}

void FUNLIT(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, const int32_t& mode,
            const int32_t& type_filter, int32_t& count, int32_t& ordinary, int32_t& width, int32_t& status) {
  count = ordinary = width = 0;
  LSTCLR();
  if (dataset.blank()) {
    report("Blank coverage name");
    status = -11;
    return;
  }
  int32_t handle = 0, st = 0;
  FUNOIT(dataset, class_text, kind, subkind, handle, st);
  if (st != 0) {
    report("Error opening qiro file");
    status = -12;
    return;
  }
  char path[257];
  INFFTI(handle, Fstr(path, 256), st);
  if (st != 0) {
    // `FUNOIT` gave a bare handle, not a `Table`, so every return from here on has to close it.
    INFCLS(handle);
    report("Error reading item definition");
    status = -13;
    return;
  }
  // The feature library keeps no redefined items: every item is ordinary, so the redefined
  // mode lists nothing.
  if (mode != 2) {
    for (int32_t n = 1;; ++n) {
      char name[mofeat::kItemName];
      int32_t def[mofeat::kItemDef] = {};
      INFITM(handle, n, Fstr(name, mofeat::kItemName), def, st);
      // The first failing item number is taken as the end of the items, not as an error, and the
      // status is set to 0 afterwards.
      if (st != 0) break;
      const int32_t type = def[0];
      // Filter 0 takes every type and other filters only their own, except that 7 stands for each
      // type above 2: it keeps 3 and 5 but drops 1 and 2.
      if (type_filter != 0 && type_filter != type && !(type_filter == 7 && type > 2)) continue;
      add(Fstr(name, mofeat::kItemName).str(), count, width);
      ++ordinary;
    }
  }
  INFCLS(handle);
  status = 0;
}

bool FUNASV(Fstr list, std::vector<SymbolRange>& ranges) {
  ranges.clear();
  const std::string text = list.str();
  size_t from = 0;
  // An empty element makes the whole list invalid, and the bound lets one through at the end, so
  // "12," and an empty list both fail.
  while (from <= text.size()) {
    const size_t comma = std::min(text.find(',', from), text.size());
    const std::string e = text.substr(from, comma - from);
    const size_t dash = e.find('-');
    const std::string low = Fstr(e.substr(0, dash)).str();
    // A single number is a range with equal ends. "5-9" and "5->9" both give 5 to 9, as a ">"
    // right after the dash is skipped.
    std::string high = low;
    if (dash != std::string::npos)
      high = Fstr(e.substr(dash + 1 + (dash + 1 < e.size() && e[dash + 1] == '>' ? 1 : 0))).str();
    SymbolRange r;
    int32_t s1 = 0, s2 = 0;
    DECINT(Fstr(low), static_cast<int32_t>(low.size()), r.low, s1);
    DECINT(Fstr(high), static_cast<int32_t>(high.size()), r.high, s2);
    // On failure `ranges` still holds the elements before the bad one, so it may be used only when
    // the result is true. A text such as "-5" fails because nothing stands before the dash.
    if (s1 != 0 || s2 != 0 || low.empty() || high.empty()) return false;
    // The digits come from the longer text, leading zeros included: "001-20" gives 3.
    r.digits = static_cast<int32_t>(std::max(low.size(), high.size()));
    ranges.push_back(r);
    from = comma + 1;
  }
  return true;
}

bool symbol_defined(int32_t symbol_class, int32_t number) {
  // Number 0 counts as defined for every class, and so does any number while `VALOF(1)` is 0;
  // `DMAP20` isn't asked then.
  if (number == 0 || VALOF(1) == 0) return true;
  int32_t result = 0;
  DMAP20(symbol_class, number, result);
  return result != 0;
}

void FUNLSY(const int32_t& symbol_class, Fstr ranges, int32_t& count, int32_t& width, int32_t& status) {
  count = width = status = 0;
  LSTCLR();
  std::vector<SymbolRange> list;
  if (!FUNASV(ranges, list)) {
    status = -1;
    return;
  }
  for (const SymbolRange& r : list) {
    // Checking both ends first bounds the loop below. Ranges before a bad one have already been
    // added, so the list counts only when the status is 0.
    if (r.low > kMaxSymbol || r.high > kMaxSymbol) {
      status = -1;
      return;
    }
    // A range with its low end above its high end adds nothing. Overlapping ranges repeat their
    // numbers: "1-3,2" lists 2 twice if it is defined.
    for (int32_t n = r.low; n <= r.high; ++n)
      if (symbol_defined(symbol_class, n)) add(std::to_string(n), count, width);
  }
}

void FUNVLC(Fstr option, int32_t& count, int32_t& width) {
  LSTCLR();
  // The lambda fits the source to the shared loop by adding the option to each call; `FUNVDL` does
  // the same with its own source.
  display_names([&](int32_t first, Fstr name, int32_t& end) { DSTB05(option, first, name, end); }, count, width);
}

// The placeholder services take no class or source words: they answer the end at once.
void FUNVLY(Fstr, Fstr, int32_t& count, int32_t& width) {
  LSTCLR();
  display_names([&](int32_t first, Fstr name, int32_t& end) { DSTB04(first, 0, 0, name, end); }, count, width);
}

void FUNVDL(Fstr option, int32_t& count, int32_t& width) {
  LSTCLR();
  display_names([&](int32_t first, Fstr name, int32_t& end) { DSTB07(option, first, name, end); }, count, width);
}

int32_t FUNFLY(Fstr, Fstr, Fstr name) {
  for (int32_t first = 1;; first = 0) {
    Ftext<128> next;
    int32_t end = 0;
    DSTB04(first, 0, 0, next.f(), end);
    if (end == 1) return -1;
    // A match returns 0 without reading on to the end. The next search begins with `first` set to
    // 1 again, so it doesn't continue from here.
    if (next.f() == name) return 0;
  }
}

void FUNRLY() { DSTB06(0); }

void FUNLNM(Fstr library, Fstr name, const int32_t& code, Fstr path, int32_t& status) {
  if (code != 1 && code != 2) FATAL(Fstr("Invalid code (FUNLNM)"), -1);
  if (library.blank()) {
    status = -1;
    return;
  }
  if (name.blank()) {
    status = -2;
    return;
  }
  Ftext<128> location;
  int32_t st = 0;
  LDREAD(Fstr(upper_case(library.str())), location, st);
  if (st != 0) {
    status = -1;
    return;
  }
  const std::string wanted = upper_case(name.str());
  if (code == 1) {
    // The layer's coverage, named as the layers table says.
    MLLSTA(location, Fstr(wanted.substr(0, 16)), 1, st);
    if (st != 0) {
      status = -1;
      return;
    }
    Ftext<16> layer;
    Ftext<32> coverage;
    int32_t classes = 0, end = 0;
    MLLNXT(layer, coverage, classes, end);
    // The walk is ended before its result is examined, so it is closed whether or not a layer was
    // found.
    MLLEND();
    if (end != 0) {
      status = -2;
      return;
    }
    Ftext<128> full;
    MLNAME(location, coverage, 0, full);
    // A path that doesn't fit is refused rather than cut: 90 characters for a field of 80 give -2
    // and leave `path` unchanged.
    if (full.f().blank() || full.f().lenchr() > path.len()) {
      status = -2;
      return;
    }
    path.set(full.str());
    status = 0;
    return;
  }
  Table t;
  MLOPEN(location, 1, t.handle, t.nrec, t.reclen, t.status);
  if (t.status != 0 || !t.item("TILE-NAME", 0) || !t.item("LOCATION", 1)) {
    status = -1;
    return;
  }
  // Not found is assumed until a record matches, and status 0 then also stops the loop. For code 2
  // the status is the whole answer; `path` isn't set.
  status = -2;
  for (int32_t r = 2; r <= t.nrec && status != 0; ++r)
    if (t.read(r) && !Fstr(t.text(1, 128)).blank() && upper_case(t.text(0, 32)) == wanted) status = 0;
}

void FUNLNX(Fstr name, const int32_t& code, Fstr path, int32_t& status) {
  const std::string text = name.str();
  const size_t point = text.find('.');
  // The split is at the first point, unlike in `FUNLAL`: "lib.roads.x" gives the library "lib" and
  // the layer "roads.x". Without a point the layer is empty and the status is -2.
  const std::string library = text.substr(0, point), layer = point == std::string::npos ? "" : text.substr(point + 1);
  if (Fstr(layer).blank()) {
    status = -2;
    return;
  }
  Ftext<128> coverage;
  FUNLNM(Fstr(library), Fstr(layer), 1, coverage, status);
  if (status != 0) {
    // Every failure of the lookup becomes -1, which keeps -2 for a name that gives no layer.
    status = -1;
    return;
  }
  // Only code 0 hands back the coverage, cut to 32 characters; other codes just test that it can
  // be found.
  if (code == 0) path.set(coverage.str().substr(0, 32));
}

void FUNPSY(const char* texts, const int32_t& width, const int32_t& count, int32_t& pick) {
  LSTCLR();
  int32_t n = 0, longest = 0;
  // The choices begin with the third text and are renumbered from 1. With a width of 10 the third
  // text starts at byte 20, and with fewer than three texts the list is empty.
  for (int32_t i = 3; i <= count; ++i) {
    Fstr text(const_cast<char*>(texts) + static_cast<ptrdiff_t>(i - 1) * width, width);
    const int32_t length = text.lenchr();
    LSTSET(text, ++n, length);
    longest = std::max(longest, length);
  }
  // The count and width are stored in the shared state before the menu runs and the pick after it;
  // the pick is 0 unless `SMGPOP` changes it.
  funget().count = n;
  funget().width = longest;
  Ftext<64> title;
  pick = 0;
  SMGPOP(n, longest, 0, 0, title, pick);
  funget().pick = pick;
}

}  // namespace qex

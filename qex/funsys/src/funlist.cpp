// The dataset listings [LISTFILE] and [FILELIST].
#include "qex/funlist.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "afile/afile.h"
#include "body.h"
#include "mobase/chr.h"
#include "mobase/dirs.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/tok.h"
#include "mofeat/qiro.h"
#include "mofeat/qiroat.h"
#include "mofeat/wrk.h"
#include "qex/entry.h"
#include "qex/evl.h"
#include "qex/evltext.h"
#include "qex/fundset.h"
#include "qex/strlist.h"

namespace qex {

namespace {

// One keyword row. match() answers with a 1-based row number, so its callers read the codes at [n
// - 1], and a new row may go anywhere in a table.
struct Option {
  const char* word;
  int32_t kind, subkind;
};
// Matched at width 17, which -KLHISTORICALVIEW fills exactly; a longer keyword needs a larger
// width at both calls of match(). Two spellings may share codes: -QIRO and -QIROTABLE are both 50,
// 1.
constexpr Option kKinds[] = {
    {"-COVERAGE", 1, 1},    {"-LIBRARY", 10, 1},   {"-TILE", 11, 1},       {"-LAYER", 21, 1},
    {"-KLDATABASE", 12, 1}, {"-KLLIBRARY", 13, 1}, {"-KLLAYER", 25, 1},    {"-TIN", 30, 1},
    {"-GRID", 40, 1},       {"-VAT", 40, 2},       {"-QIRO", 50, 1},       {"-QIROTABLE", 50, 1},
    {"-FILE", 60, 1},       {"-DIRECTORY", 60, 2}, {"-WORKSPACE", 60, 3},  {"-STACK", 70, 1},
    {"-IMAGE", 80, 1},      {"-KLQIROTABLE", 14, 1}, {"-KLHISTORICALVIEW", 17, 1}, {"-KLHVIEW", 17, 1},
};
// Matched at width 12, the length of -ANNOTATIONS. The kinds are those of a coverage;
// class_option() shifts them for layers. -LINE and -ARC give the same pair.
constexpr Option kClasses[] = {
    {"-ALL", 1, 1},    {"-ADDRESS", 1, 3}, {"-POINT", 2, 1},   {"-LINE", 2, 2},  {"-POLYGON", 2, 3},
    {"-NODE", 2, 4},   {"-TIC", 2, 5},     {"-TAT", 2, 6},     {"-SECTION", 2, 7}, {"-ROUTE", 2, 8},
    {"-ARC", 2, 2},    {"-REGION", 2, 11}, {"-NETWORK", 4, 4}, {"-LINK", 4, 5},  {"-ANNOTATIONS", 3, 6},
};

// The row count comes from the array type, so it follows the table when rows are added. A zero or
// negative answer from FNDLST is turned into 0, the callers' sign for no match.
template <size_t N>
int32_t match(const Option (&table)[N], int32_t width, const std::string& word) {
  const std::string list = option_words(table, static_cast<size_t>(width));
  int32_t n = 0;
  FNDLST(Fstr(word), list.c_str(), width, static_cast<int32_t>(N), n);
  return n > 0 ? n : 0;
}

// The arguments lie end to end in fields of `width` characters, and k counts from 0: with width
// 80, k = 2 starts at character 160. The parsers count positions from 1 and so pass pos - 1.
std::string arg(const char* a, int32_t width, int32_t k) {
  return Fstr(std::string_view(a + static_cast<size_t>(k) * static_cast<size_t>(width), static_cast<size_t>(width)))
      .str();
}

// The class option of a coverage or layer kind. True when it matched; status 4 when it
// matched but is refused.
bool class_option(const std::string& word, ListOptions& o, int32_t& status) {
  // The word is split into keyword and class text, and only the keyword is looked up. No match
  // leaves `o` and `status` alone, so FUNALF can try the same argument as something else.
  Ftext<32> option, text;
  FUNSPL(Fstr(word), option, text);
  const int32_t n = match(kClasses, 12, option.str());
  if (n == 0) return false;
  const int32_t base = o.kind;
  int32_t kind = kClasses[n - 1].kind, sub = kClasses[n - 1].subkind;
  // Layer kinds are the coverage kinds moved up by 20 (base 21) or 24 (base 25): -POINT, kind 2,
  // becomes 22 or 26, and -ALL, kind 1, gives the base back. -ADDRESS has no layer form and is
  // refused.
  if (base == 21 || base == 25) {
    if (kind == 1 && sub == 3) {
      status = 4;
      return true;
    }
    kind += base == 21 ? 20 : 24;
  }
  // The class text is checked against the shifted kind, and `o` is written only after that, so a
  // refused option leaves the base kind in place.
  int32_t kst = 0;
  FUNKND(sub, kind, text, kst);
  if (kst != 0) {
    status = 4;
    return true;
  }
  o.kind = kind;
  o.subkind = sub;
  o.class_text.f().set(text.str());
  return true;
}

// The view object of a historical view: true when the argument named one (and is consumed).
bool view_object(const std::string& word, ListOptions& o) {
  // dataset_option() is asked only for a real match, as 0 is no entry. Several option kinds fold
  // into one object code: 14 and 30 give 14, 21 and 25 give 25. Without a match the subkind stays
  // as it was.
  const int32_t n = match_dataset_option(Fstr(word));
  const int32_t k = n == 0 ? 0 : dataset_option(n).kind;
  if (k == 14 || k == 30) o.subkind = 14;
  else if (k == 15) o.subkind = 15;
  else if (k == 21 || k == 25) o.subkind = 25;
  else return false;
  return true;
}

void split_library(ListOptions& o) {
  // Both halves go to locals first because the specifier is the source of the split and then the
  // target of its first half. The second half ends up in class_text.
  Ftext<256> database;
  Ftext<32> library;
  FUNSPL(o.specifier, database, library);
  o.specifier.f().set(database.str());
  o.class_text.f().set(library.str());
}

void report(const char* text) { NONFTL(Fstr(text), -1); }

// Collects the names of the list into the string list. Status 0, -11, or another failure.
int32_t collect(const ListOptions& o, std::string& base, int32_t& count) {
  // The string list is shared state, so names of an earlier listing must go first. The count must
  // start at 0 too, because FUNLCV and FUNLIN add to the value they are given.
  LSTCLR();
  count = 0;
  int32_t width = 0, st = 0;
  const std::string spec = o.specifier.str();
  char full[129];
  // "*" stands for the current directory.
  auto expand = [&](int32_t code) {
    // The code -8 only selects "." in place of the specifier; ANAME itself then gets -17, as it
    // does for a real path.
    ANAME(Fstr(code == -8 ? "." : spec.c_str()), Fstr(full, 128), code == -8 ? -17 : code);
    return Fstr(full, 128).str();
  };
  switch (o.kind) {
    case 50:
    case 60: {
      // For "*" the whole expanded current directory is the base. Otherwise the directory part is
      // the base and the last component the pattern.
      const std::string path = spec == "*" ? expand(-8) : expand(-17);
      char dir[129], entry[129];
      EDIR(Fstr(path), Fstr(dir, 128));
      EFILE(Fstr(path), Fstr(entry, 128));
      base = spec == "*" ? path : Fstr(dir, 128).str();
      const std::string pattern = spec == "*" ? "*" : Fstr(entry, 128).str();
      if (o.kind == 50)
        FUNLIN(Fstr(base), Fstr("ZEM"), Fstr(pattern), 0, count, width, st);
      else
        FUNLFI(Fstr(pattern), Fstr(base), o.subkind, 1, count, width, st);
      return st;
    }
    case 1:
    case 2:
    case 3:
    case 4:
    case 30:
    case 40:
    case 70:
    case 80: {
      std::string pattern = "*";
      if (spec == "*") {
        base = expand(-8);
      } else {
        const std::string path = expand(-17);
        char dir[129], entry[129];
        EDIR(Fstr(path), Fstr(dir, 128));
        EFILE(Fstr(path), Fstr(entry, 128));
        base = Fstr(dir, 128).str();
        pattern = Fstr(entry, 128).str();
        // A last component without "*" or "?" names the directory to search, not a pattern.
        // "work/c*" looks in work for names matching c*, while "work/covs" lists everything
        // suitable inside covs.
        if (pattern.find_first_of("*?") == std::string::npos) {
          base = path;
          pattern = "*";
        }
      }
      FUNLCV(Fstr(base), Fstr(pattern), Fstr(o.class_text.str()), o.kind, o.subkind, count, width, st);
      return st;
    }
    default:
      // Map libraries, their layers and tiles and the catalogue's objects are not defined:
      // there is nothing to list.
      return 0;
  }
}

// The written form of entry i.
std::string written(const ListOptions& o, const std::string& base, int32_t i) {
  char entry[kListWidth];
  LSTGET(Fstr(entry, kListWidth), i);
  std::string name = Fstr(entry, kListWidth).str();
  // collect() leaves the base empty for these kinds, so there is no directory to join and -FULL
  // changes nothing.
  if (o.full && (o.kind == 10 || o.kind == 11 || (o.kind >= 12 && o.kind <= 28))) return lower_case(name);
  if (o.full && o.kind != 50) {
    char joined[257];
    int32_t st = 0;
    EJOIN(Fstr(base), Fstr(name), Fstr(joined, 256), st);
    return lower_case(Fstr(joined, 256).str());
  }
  if (o.full) {
    // The full name of a QIRO table has three parts joined by "!": the expanded directory, the
    // word from INFPTH and the table name. The word is copied straight from the buffer at its
    // whole eight characters. An empty specifier is split as "*".
    char dir[129], word[9], table[33], full[129];
    const std::string spec = o.specifier.str();
    INFPTH(Fstr(spec.empty() ? "*" : spec), Fstr(dir, 128), Fstr(word, 8), Fstr(table, 32));
    ANAME(Fstr(dir, 128), Fstr(full, 128), 0);
    std::string w(word, 8);
    return Fstr(full, 128).str() + "!" + w + "!" + lower_case(name);
  }
  if (o.kind == 50) {
    // toupper is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }
  return lower_case(name);
}

// Both listings end here: collect the names, sort them, then write them to a file or into the
// result. Some failures are answers in the result text and not a status, so a caller has to look
// at both.
void write_list(const ListOptions& o, bool to_file, Fstr result, int32_t& length, int32_t& status) {
  std::string base;
  int32_t count = 0;
  const int32_t st = collect(o, base, count);
  // Status -11 from the collection becomes the answer "-2"; other failures become status 1 with no
  // answer.
  if (st == -11) {
    put_result("-2", result, length, status);
    return;
  }
  if (st != 0) {
    status = 1;
    return;
  }
  // The sort works on the shared list, and the count is read back from there so that the loops
  // below follow what the list holds afterwards.
  FUNSRT();
  count = string_list.count;
  if (to_file) {
    int32_t unit = 0, ost = 0;
    // A file that can't be created is reported as the answer "-1". Otherwise the answer is the
    // number of names, "0" when nothing was found.
    ACREAT(unit, Fstr(o.output.str()), ost);
    if (ost != 0) {
      put_result("-1", result, length, status);
      return;
    }
    for (int32_t i = 1; i <= count; ++i) {
      const std::string line = written(o, base, i);
      MWRITA(unit, Fstr(line), static_cast<int32_t>(line.size()), ost);
    }
    ACLOSE(unit);
    put_result(std::to_string(count), result, length, status);
    return;
  }
  std::string list;
  for (int32_t i = 1; i <= count; ++i) {
    const std::string name = written(o, base, i);
    // The length is tested before the name is added, with one more for the separating blank. A
    // list of 1000 characters still takes a name of 22, which makes 1023; one of 23 ends the call
    // with status -1 and no partial list.
    if (list.size() + name.size() + (list.empty() ? 0 : 1) > 1023) {
      status = -1;
      return;
    }
    if (!list.empty()) list += ' ';
    list += name;
  }
  // An empty list is answered as a quoted blank, the same text listing_body() gives for a blank
  // argument.
  put_result(list.empty() ? "' '" : list, result, length, status);
}

}  // namespace

// The order is specifier, output, optional -FULL, kind, optional class. A positive status is the
// 1-based number of the argument at fault, and -2 means a wrong number of arguments.
void FUNAFS(const char* a, const int32_t& width, const int32_t& count, ListOptions& o, int32_t& status) {
  o = ListOptions{};
  if (count < 3 || count > 5) {
    status = -2;
    return;
  }
  o.specifier.f().set(arg(a, width, 0));
  o.output.f().set(arg(a, width, 1));
  int32_t pos = 3;
  if (same_word(arg(a, width, 2), "-FULL")) {
    o.full = true;
    pos = 4;
  }
  // With three arguments of which the third is -FULL, the kind would be the fourth: status 4
  // points at the missing place.
  if (pos > count) {
    status = pos;
    return;
  }
  const int32_t n = match(kKinds, 17, arg(a, width, pos - 1));
  if (n == 0) {
    status = pos;
    return;
  }
  o.kind = kKinds[n - 1].kind;
  o.subkind = kKinds[n - 1].subkind;
  if (o.kind == 17) o.class_text.f().set(o.specifier.str());
  ++pos;
  status = 0;
  // pos now stands one past the kind, so equality means that a single argument is left. A coverage
  // or layer kind requires a class there; kinds without an extra argument refuse it by its own
  // number.
  if (pos != count) return;
  const std::string last = arg(a, width, pos - 1);
  if (o.kind == 1 || o.kind == 21 || o.kind == 25) {
    if (!class_option(last, o, status)) status = 4;
  } else if (o.kind == 13) {
    split_library(o);
  } else if (o.kind == 17) {
    view_object(last, o);
  } else {
    status = pos;
  }
}

// The order is specifier, kind, then optional class, -FULL and output. pos moves on only past an
// argument that was recognised, so "c* -COVERAGE out" leaves it at 3 and takes "out" as the
// output.
void FUNALF(const char* a, const int32_t& width, const int32_t& count, ListOptions& o, int32_t& status) {
  o = ListOptions{};
  if (count < 2 || count > 5) {
    status = -2;
    return;
  }
  o.specifier.f().set(arg(a, width, 0));
  const int32_t n = match(kKinds, 17, arg(a, width, 1));
  if (n == 0) {
    status = 2;
    return;
  }
  o.kind = kKinds[n - 1].kind;
  o.subkind = kKinds[n - 1].subkind;
  if (o.kind == 17) o.class_text.f().set(o.specifier.str());
  int32_t pos = 3;
  status = 0;
  if (pos <= count) {
    if (o.kind == 1 || o.kind == 21 || o.kind == 25) {
      if (class_option(arg(a, width, pos - 1), o, status)) {
        if (status != 0) return;
        ++pos;
      }
    } else if (o.kind == 13) {
      split_library(o);
    } else if (o.kind == 17) {
      if (view_object(arg(a, width, pos - 1), o)) ++pos;
    }
  }
  if (pos <= count && same_word(arg(a, width, pos - 1), "-FULL")) {
    o.full = true;
    ++pos;
  }
  if (pos == count) o.output.f().set(arg(a, width, pos - 1));
}

// Entries pass three tests: type, wild card, and FUNEXI for the kind and class. `count` is added
// to and not reset, while `width` restarts at 0 and ends as the longest name.
void FUNLCV(Fstr directory, Fstr pattern, Fstr class_text, const int32_t& kind, const int32_t& subkind,
            int32_t& count, int32_t& width, int32_t& status) {
  width = 0;
  int32_t dst = 0;
  DEXIST(directory, dst);
  // Kinds 30 and 80 need just an existing directory. The others also need bit 1 from WRKEXI; an
  // existing directory without it is an empty listing with status 0, not an error.
  if (kind == 30 || kind == 80) {
    if (dst != 0) {
      report("Directory does not exist");
      status = -14;
      return;
    }
  } else {
    int32_t flags = 0;
    WRKEXI(directory, flags);
    if ((flags & 1) == 0) {
      if (dst != 0) {
        report("Directory does not exist");
        status = -14;
      } else {
        status = 0;
      }
      return;
    }
  }
  int32_t reader = 0;
  // From here on a way out has to close the reader, the read error included.
  DOPEN(directory, reader, status);
  if (status != 0) {
    report("Error opening directory");
    status = -12;
    return;
  }
  char name[257];
  for (;;) {
    int32_t type = 0;
    DENTSC(reader, Fstr(name, 256), type, status);
    // -1 is the end of the directory, not a failure, so the status is set to 0 after the loop.
    if (status == -1) break;
    if (status != 0) {
      report("Error reading directory entry");
      DCLOSE(reader);
      status = -13;
      return;
    }
    if (type != 2 && !(kind == 80 && type == 1)) continue;
    const std::string entry = Fstr(name, 256).str();
    if (CHRMWD(pattern, Fstr(entry)) != 0) continue;
    char path[257];
    int32_t jst = 0;
    EJOIN(directory, Fstr(entry), Fstr(path, 256), jst);
    // `exists` starts at 0, so an entry whose path can't be joined is passed over like one of
    // another kind.
    int32_t exists = 0;
    if (jst == 0) FUNEXI(Fstr(path, 256), class_text, kind, subkind, exists);
    if (exists == 0) continue;
    // List places count from 1, so the count goes up before the name is stored at it.
    ++count;
    LSTSET(Fstr(entry), count, static_cast<int32_t>(entry.size()));
    width = std::max(width, static_cast<int32_t>(entry.size()));
  }
  DCLOSE(reader);
  status = 0;
}

// Walks the directory records by number. `n` counts records and `count` the names kept, so the two
// drift apart as records are passed over.
void FUNLIN(Fstr directory, Fstr user, Fstr pattern, const int32_t& mode, int32_t& count, int32_t& width,
            int32_t& status) {
  width = 0;
  char qdir[129];
  INFBD0(directory, user, Fstr(qdir, 128));
  int32_t handle = 0;
  QIROD0(Fstr(qdir, 128), 1, handle, status);
  if (status != 0) {
    report("Error opening QIRO directory");
    status = -12;
    return;
  }
  char rec[mofeat::kDirRecord];
  for (int32_t n = 1;; ++n) {
    int32_t st = 0;
    IRDDIR(handle, n, rec, st);
    if (st != 0) break;
    if (IRDDEL(rec) == 1) continue;
    std::string name = Fstr(rec, 32).str();
    // The pattern is tested on the whole name, before mode 1 reduces it with ENAME. The listings
    // here pass mode 0 and keep the name whole.
    if (CHRMWD(pattern, Fstr(name)) != 0) continue;
    if (mode == 1) {
      char stem[33];
      ENAME(Fstr(name), Fstr(stem, 32));
      name = Fstr(stem, 32).str();
    }
    ++count;
    LSTSET(Fstr(name), count, static_cast<int32_t>(name.size()));
    width = std::max(width, static_cast<int32_t>(name.size()));
  }
  ICLOSE(handle);
  status = 0;
}

void FUNFLS(const ListOptions& o, Fstr result, int32_t& length, int32_t& status) {
  write_list(o, true, result, length, status);
}

// An output name decides the form: with one the answer is the count and the names go to the file,
// without one the names themselves are the answer.
void FUNLSF(const ListOptions& o, Fstr result, int32_t& length, int32_t& status) {
  write_list(o, !o.output.str().empty(), result, length, status);
}

namespace {

// One body for two functions, told apart by the code: 88 goes through FUNALF and FUNLSF, the other
// through FUNAFS and FUNFLS.
void listing_body(const int32_t& code, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  evl_UnquoteArg(a.argv[0]);
  // The quotes come off first, so the test sees the text within them. A blank specifier is
  // answered at once as an empty listing, before the other arguments are checked.
  if (evl_Blank(a.argv[0])) {
    const char* answer = code == 88 ? "' '" : "0";
    std::strcpy(r, answer);
    n = static_cast<int32_t>(std::strlen(answer));
    st = 0;
    return;
  }
  FieldBlock block(a.argv, a.count);
  ListOptions o;
  if (code == 88) FUNALF(block.fields, block.width, a.count, o, st);
  else FUNAFS(block.fields, block.width, a.count, o, st);
  if (st != 0) return;
  // On entry n is the room in r, and the listing turns it into the length of the answer. The field
  // over r must therefore be made before the call.
  Fstr out(r, n);
  if (code == 88) FUNLSF(o, out, n, st);
  else FUNFLS(o, out, n, st);
  if (st == 0) r[n] = '\0';
}

}  // namespace

void evl_register_listings() {
  set_function_body(70, listing_body);
  set_function_body(88, listing_body);
}

}  // namespace qex

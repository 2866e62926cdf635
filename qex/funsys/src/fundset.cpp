// Dataset specifiers and the existence test of [EXISTS].
#include "qex/fundset.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "body.h"
#include "imginf/imginf.h"
#include "kllib/kldef.h"
#include "ldsys/ldsys.h"
#include "mobase/maplib.h"
#include "qex/funbuild.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/tok.h"
#include "mofeat/cover.h"
#include "mofeat/qiro.h"
#include "mofeat/qiroat.h"
#include "mofeat/wrk.h"
#include "mogridio/grid.h"
#include "mogridio/stack.h"
#include "qex/hooks.h"
#include "qex/evl.h"
#include "qex/evltext.h"
#include "wrksys/wrksys.h"

namespace qex {

namespace {

// Turns the words of an existence question into a name, class text, kind and subkind, and answers
// whether that object is there. FUNAEX does the reading with this option table, and FUNEXI does
// the test, first reducing library layers to a plain coverage test on the layer's path. funex2C
// and funexiC wrap the two for C strings, and exists_body calls them in that order. exists_hook
// goes straight to FUNEXI with codes its caller already has.
constexpr DatasetOption kOptions[kDatasetOptions] = {
    {"-COVERAGE", 1, 1},   {"-CLEAN", 1, 2},       {"-ADDRESS", 1, 3},     {"-POINT", 2, 1},
    {"-LINE", 2, 2},       {"-POLYGON", 2, 3},     {"-NODE", 2, 4},        {"-TIC", 2, 5},
    {"-TAT", 2, 6},        {"-SECTION", 2, 7},     {"-ROUTE", 2, 8},       {"-ARC", 2, 2},
    {"-REGION", 2, 11},    {"-ANNOTATIONS", 3, 6}, {"-NETWORK", 4, 4},     {"-LINK", 4, 5},
    {"-LIBRARY", 10, 1},   {"-KLDATABASE", 12, 1}, {"-KLLIBRARY", 13, 1},  {"-LAYER", 21, 1},
    {"-KLLAYER", 25, 1},   {"-TIN", 30, 1},        {"-GRID", 40, 1},       {"-VAT", 40, 2},
    {"-QIRO", 50, 1},      {"-FILE", 60, 1},       {"-DIRECTORY", 60, 2},  {"-WORKSPACE", 60, 3},
    {"-STACK", 70, 1},     {"-IMAGE", 80, 1},      {"-QIROTABLE", 50, 1},  {"-KLQIROTABLE", 14, 1},
    {"-DBMSTABLE", 0, 0},  {"-KLDBMSTABLE", 15, 1}, {"-KLHISTORY", 16, 25}, {"-KLHISTORICALVIEW", 17, 1},
    {"-KLHVIEW", 17, 1},   {"-KLCONNECT", 18, 1},  {"-DEFLAYER", 19, 1},
};

// The option words as one list of 17-character entries for FNDLST.
const char* option_list() {
  // Built once and kept static, so the pointer stays valid after the return. Entry n of the list
  // is kOptions[n - 1], which is why an index from FNDLST can be used on the table.
  static const std::string list = option_words(kOptions, kDatasetOptionWidth);
  return list.c_str();
}

bool has_wild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// A Kelvarn layer name (database.library.layer of a defined database), and a map library of
// the catalogue LIBRARIES.
bool catalogue_layer(const std::string& name) {
  Ftext<128> path;
  int32_t status = 0;
  KL_LAYPTH_F(Fstr(name), path, status);
  return status == 0;
}
bool map_library(const std::string& name) {
  int32_t exists = 0;
  LDEXIS(Fstr(name), exists);
  return exists != 0;
}

bool is_coverage(const std::string& path) {
  int32_t e = 0;
  CEXIST(Fstr(path), e);
  return e != 0;
}

// A QIRO table of the coverage's workspace, by the dataset table code of QIROAT.
bool dataset_table(const std::string& cover, int32_t code, const std::string& sub) {
  int32_t h = 0, st = 0;
  // Opening the table is the test; the handle is closed at once on success, and there is none to
  // close on failure.
  QIROAT(h, Fstr(cover), code, Fstr(sub), 1, st);
  if (st != 0) return false;
  INFCLS(h);
  return true;
}

// The subclass names of a class with subclasses (6 annotation, 7 sections, 8 routes, 11
// regions), in directory order.
std::vector<std::string> subclasses(const std::string& cover, int32_t subkind) {
  std::vector<std::string> names;
  if (subkind == 11) {
    int32_t scan = 0, st = 0, kind = 0;
    COPEN(scan, Fstr(cover), mofeat::kScanRegions, st);
    if (st != 0) return names;
    char name[33];
    for (;;) {
      CENTRY(scan, Fstr(name, 32), kind, st);
      if (st != 0) break;
      names.push_back(Fstr(name, 32).str());
    }
    CCLOSE(scan);
    return names;
  }
  const char* suffix = subkind == 6 ? ".tat" : subkind == 7 ? ".sec" : ".rat";
  char dir[129], word[9], prefix[33];
  INFARC(Fstr(cover), Fstr(dir, 128), Fstr(word, 8), Fstr(prefix, 32));
  // The cover's name is lowered but the table names are compared as stored. For cover ROADS and
  // subkind 8 the lead is roads.rat, so a table roads.ratbus gives the subclass bus.
  const std::string lead = lower_case(Fstr(prefix, 32).str()) + suffix;
  int32_t h = 0, st = 0;
  QIROD0(Fstr(dir, 128), 1, h, st);
  if (st != 0) return names;
  char rec[mofeat::kDirRecord];
  // Record numbers start at 1 and the scan ends at the first one IRDDIR refuses; deleted entries
  // are passed over without ending it.
  for (int32_t n = 1;; ++n) {
    IRDDIR(h, n, rec, st);
    if (st != 0) break;
    if (IRDDEL(rec) == 1) continue;
    std::string table = Fstr(rec, 32).str();
    // The plain annotation table "<cover>.tat" has no subclass name.
    if (table.size() > lead.size() && table.compare(0, lead.size(), lead) == 0)
      names.push_back(table.substr(lead.size()));
  }
  ICLOSE(h);
  return names;
}

// Whether kind and subkind are a pair the test knows.
bool valid_codes(int32_t kind, int32_t sub) {
  switch (kind) {
    case 1:
    case 21:
    case 25:
      return sub >= 1 && sub <= 3;
    case 2:
    case 3:
    case 22:
    case 23:
    case 26:
    case 27:
      return sub >= 1 && sub <= 11 && sub != 9 && sub != 10;
    case 4:
    case 24:
    case 28:
      return sub == 4 || sub == 5;
    case 16:
      return sub == 25 || sub == 14 || sub == 15;
    case 17:
      return sub == 1 || sub == 14 || sub == 15 || sub == 25;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 18:
    case 19:
    case 30:
    case 50:
    case 70:
      return sub == 1;
    case 40:
      return sub == 1 || sub == 2;
    case 60:
      return sub >= 1 && sub <= 3;
    case 80:
      // An image subkind has no upper limit here, because FUNEXI compares it with the code IMGIDN
      // finds.
      return sub >= 0;
    default:
      return false;
  }
}

bool workspace_dir(const std::string& dir) {
  int32_t flags = 0;
  WRKEXI(Fstr(dir), flags);
  // Just the lowest bit of the flags decides; the others are ignored.
  return (flags & 1) != 0;
}

bool class_exists(int32_t kind, int32_t sub, const std::string& cover, std::string text) {
  if (!is_coverage(cover)) return false;
  int32_t level = 0;
  // With no name or a pattern, the first subclass that fits stands for the class, and its level
  // alone decides; later names are not tried.
  if ((sub == 6 || sub == 7 || sub == 8 || sub == 11) && (text.empty() || has_wild(text))) {
    const std::vector<std::string> names = subclasses(cover, sub);
    auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
      return text.empty() || CHRMWD(Fstr(text), Fstr(n)) == 0;
    });
    if (it == names.end()) return false;
    level = feature_class_level(cover, sub, *it);
  } else {
    // A lone "-" asks for the plain annotation table. It has to be cleared here, after the branch
    // above, where an empty text would mean any subclass.
    if (sub == 6 && text == "-") text.clear();
    level = feature_class_level(cover, sub, text);
  }
  if (level >= 2) return true;
  return level == 1 && kind % 4 == 3;  // annotation: kinds 3, 23, 27
}

}  // namespace

// Clamps the index, so 0 for an unknown word would yield the first option; callers test for 0
// before they use the entry.
const DatasetOption& dataset_option(int32_t n) { return kOptions[std::clamp(n, 1, kDatasetOptions) - 1]; }

int32_t match_dataset_option(Fstr word) {
  int32_t index = 0;
  FNDLST(word, option_list(), kDatasetOptionWidth, kDatasetOptions, index);
  return index > 0 ? index : 0;
}

void FUNSPL(Fstr specifier, Fstr first, Fstr second) {
  std::string s = specifier.str();
  if (!s.empty() && s[0] == '.') s.erase(0, 1);
  const size_t last = s.empty() ? 0 : s.size() - 1;  // trailing blanks are already gone
  const size_t p = s.find('.');
  if (p != std::string::npos && p >= 1 && p < last) {
    first.set(s.substr(0, p));
    second.set(s.substr(p + 1));
  } else {
    first.set(s);
    second.clear();
  }
}

// Accepts class text for just the classes that have subclasses: 6, 7, 8 and 11 of kind 2, and 6 of
// kind 3. Layer kinds are folded back to 1 to 4 first, so 22 and 26 are judged as 2. Blank text
// passes for any kind. Note that subkind comes before kind.
void FUNKND(const int32_t& subkind, const int32_t& kind, Fstr class_text, int32_t& status) {
  int32_t k = kind;
  if (k >= 21 && k <= 24) k -= 20;
  if (k >= 25 && k <= 28) k -= 24;
  const bool takes = (k == 2 && (subkind == 6 || subkind == 7 || subkind == 8 || subkind == 11)) ||
                     (k == 3 && subkind == 6);
  status = class_text.blank() || takes ? 0 : -1;
}

// Grades a class from 0, not there, to 2, there with its table. Regions without a table, and tics
// of a coverage without one, give 1. Subkinds 6, 7 and 8 are known by their table alone, so they
// give 0 or 2. For 1 to 4 the level is the one CFCEXI reports.
int32_t feature_class_level(const std::string& cover, int32_t subkind, const std::string& text) {
  int32_t level = 0;
  switch (subkind) {
    case 1:  // label points
      CFCEXI(Fstr(cover), 3, level);
      return level;
    case 2:
      CFCEXI(Fstr(cover), 2, level);
      return level;
    case 3:
      CFCEXI(Fstr(cover), 1, level);
      return level;
    case 4:
      CFCEXI(Fstr(cover), 4, level);
      return level;
    case 5:
      return !is_coverage(cover) ? 0 : dataset_table(cover, 5, "") ? 2 : 1;
    case 6:
    case 7:
    case 8:
      return dataset_table(cover, subkind, text) ? 2 : 0;
    case 11: {
      int32_t e = 0;
      REGEXI(Fstr(cover), Fstr(text), e);
      if (e == 0) return 0;
      return dataset_table(cover, 11, text) ? 2 : 1;
    }
    default:
      return 0;
  }
}

// Arguments lie in fields of equal width, each with its own length. Status 0 means understood, -2
// a wrong number of arguments, and 2 or 3 the place of the argument that was not accepted. With a
// bad count, kind and subkind are left unset.
void FUNAEX(const char* arguments, const int32_t& width, const int32_t* lengths, const int32_t& count, Fstr name,
            Fstr class_text, int32_t& kind, int32_t& subkind, int32_t& status) {
  auto arg = [&](int32_t k) {
    return std::string(arguments + static_cast<size_t>(k) * static_cast<size_t>(width),
                       static_cast<size_t>(std::clamp(lengths[k], 0, width)));
  };
  name.clear();
  class_text.clear();
  if (count < 1 || count > 5) {
    status = -2;
    return;
  }
  // A name with no option word is tested as a file, kind 60 subkind 1.
  kind = 60;
  subkind = 1;
  const std::string a1 = Fstr(arg(0)).str();
  name.set(a1);
  if (count == 1) {
    status = 0;
    return;
  }
  Ftext<32> option, text;
  // The option may carry a subclass: -ROUTE.BUS gives the word -ROUTE and the class text BUS.
  FUNSPL(Fstr(arg(1)), option, text);
  const int32_t n = match_dataset_option(option);
  // -DBMSTABLE is in the table with kind 0, so it is matched but refused just like an unknown
  // word.
  if (n == 0 || dataset_option(n).kind == 0) {
    status = 2;
    return;
  }
  const std::string word = dataset_option(n).word;
  kind = dataset_option(n).kind;
  subkind = dataset_option(n).subkind;
  int32_t kst = 0;
  FUNKND(subkind, kind, text, kst);
  if (kst != 0) {
    status = 2;
    return;
  }
  class_text.set(text.str());
  // For these two the first argument is a pair: LIB.ROADS becomes name LIB and class text ROADS,
  // the separate parts FUNEXI expects for kinds 21 and 13.
  if (word == "-LAYER" || word == "-KLLIBRARY") FUNSPL(Fstr(a1), name, class_text);
  // An empty name makes FUNEXI answer no, so an unknown layer is a plain "not there" and not an
  // error.
  if (word == "-KLLAYER" && !catalogue_layer(a1)) name.clear();
  status = 0;
  if (kind >= 2 && kind <= 4) {
    if (!catalogue_layer(a1)) {
      Ftext<128> lib;
      Ftext<32> layer;
      FUNSPL(Fstr(a1), lib, layer);
      // A dotted name counts as a library layer only if its first part is a known map library;
      // -LINE on LIB.ROADS then turns kind 2 into 22. Otherwise the name stays a coverage path.
      if (!layer.str().empty() && map_library(lib.str())) kind += 20;
    } else if (is_coverage(a1)) {
      kind += 24;
    }
    return;
  }
  if (word == "-KLDBMSTABLE") {
    if (count != 4) {
      status = -2;
      return;
    }
    // The third and fourth arguments go in front of the table name, joined by @, so the whole
    // reaches FUNEXI as one name.
    name.set(Fstr(arg(2)).str() + "@" + Fstr(arg(3)).str() + "@" + a1);
  } else if (word == "-KLHISTORY") {
    // The table's subkind 25 stands for a catalogue layer; any other name gets 14, and the
    // five-argument form below replaces either with 15.
    if (!catalogue_layer(a1)) subkind = 14;
    if (count == 4) {
      status = -2;
    } else if (count == 3) {
      class_text.set(Fstr(arg(2)).str());
    } else if (count == 5) {
      name.set(Fstr(arg(3)).str() + "@" + Fstr(arg(4)).str() + "@" + a1);
      class_text.set(Fstr(arg(2)).str());
      subkind = 15;
    }
  } else if (kind == 17) {
    if (count > 3) {
      status = -2;
    } else if (count == 3) {
      const int32_t m = match_dataset_option(Fstr(arg(2)));
      int32_t k = m == 0 ? 0 : dataset_option(m).kind;
      // -LAYER is accepted here as another way to write -KLLAYER, so 21 becomes 25. The kind found
      // then serves as the subkind, and words of other kinds give status 3.
      if (k == 21) k = 25;
      if (k == 14 || k == 15 || k == 25)
        subkind = k;
      else
        status = 3;
    }
  } else if (kind != 18 && kind != 19 && count > 2) {
    status = -2;
  }
}

void FUNEXI(Fstr name, Fstr class_text, const int32_t& kind, const int32_t& subkind, int32_t& exists) {
  // Set before anything else, so that each early return below answers no.
  exists = 0;
  if (!valid_codes(kind, subkind)) {
    const std::string text = "Invalid codes " + std::to_string(kind) + " " + std::to_string(subkind) + " (FUNEXI)";
    fatalC(text.c_str(), 0);
  }
  std::string n = name.str();
  const std::string text = class_text.str();
  if (n.empty()) return;
  // A layer of a map library (21 to 24) or of a Kelvarn library (25 to 28) is the test of its
  // class on the layer's coverage.
  int32_t k = kind;
  if (kind >= 21 && kind <= 24) {
    Ftext<128> library, path;
    Ftext<32> layer;
    if (kind == 21) {
      // Kind 21 brings the library and layer apart; 22 to 24 bring them as one dotted name, since
      // their class text is needed for the subclass.
      library.f().set(n);
      layer.f().set(text);
    } else {
      FUNSPL(Fstr(n), library, layer);
    }
    int32_t st = -1, defined = 0;
    FUNLNM(library, layer, 1, path, st);
    if (st != 0) return;
    LDEXIS(library, defined);
    if (defined == 0) return;
    n = path.str();
    // From here the layer is an ordinary coverage: kind 22 is tested as 2, with n now its path.
    k = kind - 20;
  } else if (kind >= 25 && kind <= 28) {
    // This check also rules out a failed path lookup, so the status of the second call below need
    // not be tested.
    if (!catalogue_layer(n)) return;
    Ftext<128> path;
    int32_t st = 0;
    KL_LAYPTH_F(Fstr(n), path, st);
    n = path.str();
    k = kind - 24;
  }
  bool yes = false;
  // Cases 1 to 4 must use n, because for a layer name still holds the library form and not the
  // path.
  switch (k) {
    case 1: {
      if (!is_coverage(n)) break;
      if (subkind == 1) {
        yes = true;
      } else if (subkind == 2) {
        // Clean: polygon topology made (its PAL file) as well as the arcs.
        char pal[257];
        int32_t st = 0, found = 0;
        CFNAME(Fstr(n), mofeat::kMemPal, Fstr(""), Fstr(pal, 256), st);
        // AEXIST and DEXIST report 0 for something that is there, the reverse of the flags from
        // CEXIST or LDEXIS.
        if (st == 0) AEXIST(Fstr(pal, 256), found);
        int32_t arcs = 0;
        CFCEXI(Fstr(n), 2, arcs);
        yes = st == 0 && found == 0 && arcs >= 1;
      }
      // Subkind 3: no command makes geocoded address tables, so none exists.
      break;
    }
    case 2:
    case 3:
      yes = class_exists(k, subkind, n, text);
      break;
    case 4: {
      // Needs the lines and a second class, both at level 2: polygons for subkind 4, label points
      // for 5.
      int32_t line = feature_class_level(n, 2, "");
      yes = is_coverage(n) && line == 2 && feature_class_level(n, subkind == 4 ? 3 : 1, "") == 2;
      break;
    }
    case 30: {
      int32_t e = 0;
      TINEXI(name, e);
      yes = e != 0;
      break;
    }
    case 40: {
      int32_t e = 0;
      GRDEXI(name, e);
      yes = e != 0 && (subkind == 1 || dataset_table(n, mofeat::kTabVat, ""));
      break;
    }
    case 50: {
      char dir[129], word[9], table[33];
      INFPTH(name, Fstr(dir, 128), Fstr(word, 8), Fstr(table, 32));
      int32_t e = 0;
      if (!Fstr(table, 32).blank()) INFEXF(Fstr(table, 32), Fstr(dir, 128), Fstr(word, 8), e);
      // A result of -1 counts as no, the same as 0; a blank table name skips the test and leaves
      // 0.
      yes = e != 0 && e != -1;
      break;
    }
    case 60: {
      char full[129];
      int32_t st = -1;
      if (subkind == 1) {
        ANAME(name, Fstr(full, 128), -17);
        if (!Fstr(full, 128).blank()) AEXIST(Fstr(full, 128), st);
        int32_t dir = -1;
        if (st == 0) DEXIST(Fstr(full, 128), dir);
        // A directory is not taken for a file, so the name must exist and fail the directory test.
        // Both values start at -1, so a name ANAME leaves blank answers no.
        yes = st == 0 && dir != 0;
      } else {
        ANAME(name, Fstr(full, 128), 0);
        if (!Fstr(full, 128).blank()) DEXIST(Fstr(full, 128), st);
        yes = st == 0 && (subkind == 2 || workspace_dir(Fstr(full, 128).str()));
      }
      break;
    }
    case 70: {
      int32_t e = 0;
      STKEXI(name, e);
      yes = e != 0;
      break;
    }
    case 80: {
      if (subkind == 0) {
        int32_t dir = 0, result = 0;
        DEXIST(name, dir);
        IMGKND(name, dir, result);
        yes = result != 0;
      } else {
        int32_t code = 0, st = 0;
        char found[257];
        IMGIDN(code, name, Fstr(found, 256), st);
        // Subkind 1 accepts any image that is identified; a higher one asks for the code one below
        // it, so subkind 3 needs code 2.
        yes = st == 0 && (subkind == 1 || code == subkind - 1);
      }
      break;
    }
    case 10:
      yes = map_library(n);
      break;
    case 11: {
      Ftext<128> path;
      int32_t st = -1;
      FUNLNM(Fstr(n), Fstr(text), 2, path, st);
      yes = st == 0;
      break;
    }
    case 12:
    case 13: {
      // A Kelvarn database whose location is a directory; a library of it whose directory and
      // QIRO directory are there.
      Ftext<256> location, node;
      int32_t number = 0, dir = -1;
      KL_DBDEF_F(Fstr(lower_case(n)), location, node, number);
      if (number == -999) break;
      if (k == 12) {
        DEXIST(location, dir);
        yes = dir == 0;
        break;
      }
      Ftext<128> library, qiro;
      int32_t st = -1;
      KL_LIBPTH_F(Fstr(n + "." + text), library, st);
      if (st != 0) break;
      DEXIST(library, dir);
      if (dir != 0) break;
      MLNAME(library, Fstr(" "), 1, qiro);
      // Reset so that the 0 left by the library's own directory can't pass for the QIRO directory
      // when its name is blank.
      dir = -1;
      if (!qiro.f().blank()) DEXIST(qiro, dir);
      yes = dir == 0;
      break;
    }
    case 14: {
      Ftext<256> path, table, subdir;
      Ftext<32> owner, database, library;
      int32_t st = 0;
      KL_INFPTH_F(Fstr(n), path, owner, table, database, library, subdir, st);
      if (st != 0) break;
      int32_t e = 0;
      INFEXF(table, path, owner, e);
      yes = e != 0 && e != -1;
      break;
    }
    default:
      // The catalogue's own objects (kinds 15 to 19) are not answered here.
      break;
  }
  exists = yes ? 1 : 0;
}

// Lays C strings out as the blank-padded fields FUNAEX reads, cutting each at kWidth. At most five
// are copied, but the true count is passed on, so a sixth argument is refused there. One character
// of each output buffer is kept back for the closing zero.
int32_t funex2C(char* const* arguments, int32_t count, char* name, int32_t name_capacity, char* class_text,
                int32_t class_capacity, int32_t& kind, int32_t& subkind) {
  constexpr int32_t kWidth = kResultMax;
  std::vector<char> fields(static_cast<size_t>(kWidth) * 5, ' ');
  int32_t lengths[5] = {0, 0, 0, 0, 0};
  for (int32_t i = 0; i < count && i < 5; ++i) {
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(std::strlen(arguments[i])), kWidth);
    std::memcpy(fields.data() + static_cast<size_t>(i) * kWidth, arguments[i], static_cast<size_t>(n));
    lengths[i] = n;
  }
  Fstr n(name, name_capacity - 1), c(class_text, class_capacity - 1);
  int32_t status = 0;
  FUNAEX(fields.data(), kWidth, lengths, count, n, c, kind, subkind, status);
  name[n.lenchr()] = '\0';
  class_text[c.lenchr()] = '\0';
  return status;
}

int32_t funexiC(const char* name, const char* class_text, int32_t kind, int32_t subkind) {
  int32_t exists = 0;
  // Null pointers become empty texts, and an empty name answers 0.
  FUNEXI(Fstr(name ? name : ""), Fstr(class_text ? class_text : ""), kind, subkind, exists);
  return exists & 1;
}

namespace {

void exists_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  for (int32_t i = 0; i < a.count; ++i) evl_UnquoteArg(a.argv[i]);
  char name[129], text[33];
  int32_t kind = 0, subkind = 0;
  st = funex2C(a.argv, a.count, name, sizeof name, text, sizeof text, kind, subkind);
  // On a bad argument list the result and its length stay untouched, and the caller has just the
  // status to go by.
  if (st != 0) return;
  const char* answer = funexiC(name, text, kind, subkind) ? ".TRUE." : ".FALSE.";
  std::strcpy(r, answer);
  n = static_cast<int32_t>(std::strlen(answer));
}

// Has no class text to give, so for a class with subclasses the question becomes whether any first
// one found is there.
int32_t exists_hook(const int32_t& kind, Fstr name, const int32_t& subkind) {
  int32_t exists = 0;
  FUNEXI(name, Fstr(""), kind, subkind, exists);
  return exists;
}

}  // namespace

// Must run before function 21 or hooks.exists can reach the test, as nothing else here connects
// them.
void evl_register_datasets() {
  set_function_body(21, exists_body);
  hooks.exists = exists_hook;
}

}  // namespace qex

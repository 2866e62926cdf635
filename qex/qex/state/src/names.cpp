// The directive and function name tables.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mobase/chr.h"
#include "qex/names.h"

// Holds the directive and function names with their codes and resolves a typed word, full or
// shortened, to a table position and code. DIRBD and FUNBD copy the constant lists into the shared
// tables and then build a sorted upper-case index over each, so they must run before DIRLKP,
// FUNLKP and FUNNAM can find anything. Positions count from 1, which leaves 0 for not found and -1
// for an ambiguous word.
DirectiveTable dircmn;
FunctionTable funcmn;

namespace {

struct DirectiveEntry {
  const char* name;  // as spelled; the listed entries are the displayed full names
  bool listed;
  // Several spellings may share a code: &S, &SET, &SetVar and &SV are all 25.
  int32_t code;
};

// The order here fixes the entry numbers that DIRLKP returns, but the search does not rely on it,
// since NameIndex sorts its own copy.
const DirectiveEntry kDirectives[kDirEntries] = {
    {"&ABBREVIATIONS", true, 1},
    {"&QEXPATH", true, 34},
    {"&ARGS", true, 2},
    {"&ATOOL", true, 54},
    {"&CALL", true, 3},
    {"&CODEPAGE", true, 66},
    {"&COMMANDS", true, 56},
    {"&Conv_Watch_To_Qex", true, 32},
    {"&CWTQ", false, 32},
    {"&DALINES", true, 47},
    {"&DATA", true, 37},
    {"&Date_ForMaT", true, 57},
    {"&DelVar", true, 58},
    {"&DESCRIBE", true, 40},
    {"&DFMT", false, 57},
    {"&DO", true, 5},
    {"&DV", false, 58},
    {"&ECHO", true, 6},
    {"&ELSE", true, 7},
    {"&ENABLE", true, 67},
    {"&ENCODE", true, 62},
    {"&END", true, 8},
    {"&FLUSHPOINTS", true, 53},
    {"&FORMAT", true, 51},
    {"&FULLSCREEN", true, 48},
    {"&GETLASTPOINT", true, 24},
    {"&GETPOINT", true, 41},
    {"&GOTO", true, 10},
    {"&HELP", true, 11},
    {"&IACRETURN", true, 64},
    {"&IF", true, 12},
    {"&L", false, 14},
    {"&LABEL", true, 13},
    {"&LC", false, 49},
    {"&LF", false, 44},
    {"&LG", false, 16},
    {"&ListChar", true, 49},
    {"&ListFiles", true, 44},
    {"&ListGlobal", true, 16},
    {"&ListLocal", true, 15},
    {"&ListProgram", true, 60},
    {"&ListVar", true, 14},
    {"&LL", false, 15},
    {"&LP", false, 60},
    {"&LV", false, 14},
    {"&M", false, 38},
    {"&Menu", true, 38},
    {"&MENUPATH", true, 46},
    {"&MESSAGES", true, 17},
    {"&OTHERWISE", true, 36},
    {"&OS", true, 65},
    {"&PAUSE", true, 9},
    {"&POPUP", true, 59},
    {"&PT", true, 19},
    {"&PUSHPOINT", true, 42},
    {"&R", false, 21},
    {"&RETURN", true, 18},
    {"&ROUTINE", true, 20},
    {"&Run", true, 21},
    {"&RunWatch", true, 22},
    {"&RW", false, 22},
    {"&S", false, 25},
    {"&SC", false, 45},
    {"&SELECT", true, 23},
    {"&SET", false, 25},
    {"&SetChar", true, 45},
    {"&SetVar", true, 25},
    {"&SEVERITY", true, 43},
    {"&SHOW", true, 50},
    {"&STATION", true, 52},
    {"&STOP", true, 27},
    {"&SV", false, 25},
    {"&SYSTEM", true, 28},
    {"&TB", true, 29},
    {"&TERMINAL", true, 39},
    {"&TEST", true, 4},
    {"&THREAD", true, 61},
    {"&TRANSLATE", true, 63},
    {"&TTY", true, 30},
    {"&TYPE", true, 33},
    {"&USAGE", true, 55},
    {"&W", false, 31},
    {"&Watch", true, 31},
    {"&WHEN", true, 35},
    {"&WORKSPACE", true, 26},
};

struct FunctionEntry {
  const char* name;
  int32_t code;
};

// Codes must be unique and stay within funcmn.index, because FUNBD uses each one as a subscript
// and a repeated code would overwrite the earlier entry's position. Gaps are fine: 73 is unused,
// so FUNNAM gives a blank name for it.
const FunctionEntry kFunctions[kFunEntries] = {
    {"ABS", 48},
    {"ACCESS", 90},
    {"ACOS", 44},
    {"AFTER", 8},
    {"ANGRAD", 53},
    {"ASIN", 43},
    {"ATAN", 45},
    {"ATAN2", 46},
    {"BEFORE", 7},
    {"CALC", 20},
    {"CLOSE", 27},
    {"COPY", 76},
    {"COS", 41},
    {"CVTDISTANCE", 57},
    {"DATE", 17},
    {"DELETE", 56},
    {"DIGNUM", 62},
    {"DIR", 14},
    {"ENTRYNAME", 15},
    {"EXISTS", 21},
    {"EXP", 93},
    {"EXTRACT", 61},
    {"FILELIST", 70},
    {"FORMAT", 66},
    {"FORMATDATE", 92},
    {"GETCHAR", 23},
    {"GETCHOICE", 60},
    {"GETCOVER", 32},
    {"GETDATABASE", 84},
    {"GETDATALAYER", 97},
    {"GETDEFLAYERS", 98},
    {"GETFILE", 59},
    {"GETGRID", 72},
    {"GETIMAGE", 75},
    {"GETITEM", 33},
    {"GETLAYERCOLS", 99},
    {"GETLIBRARY", 58},
    {"GETSTACK", 74},
    {"GETSYMBOL", 71},
    {"GETTIN", 67},
    {"GETUNIQUE", 69},
    {"IACCLOSE", 91},
    {"IACCONNECT", 80},
    {"IACDISCONNECT", 82},
    {"IACOPEN", 83},
    {"IACREQUEST", 81},
    {"INDEX", 4},
    {"INVANGLE", 55},
    {"INVDISTANCE", 54},
    {"ITEMINFO", 65},
    {"JOINFILE", 77},
    {"KEYWORD", 64},
    {"LENGTH", 2},
    {"LISTFILE", 88},
    {"LISTITEM", 35},
    {"LISTUNIQUE", 87},
    {"LOCASE", 68},
    {"LOG", 94},
    {"LOG10", 95},
    {"MAX", 38},
    {"MENU", 34},
    {"MIN", 37},
    {"MOD", 1},
    {"NULL", 9},
    {"OKANGLE", 51},
    {"OKDISTANCE", 50},
    {"OPEN", 24},
    {"PATHNAME", 16},
    {"QUERY", 18},
    {"QUOTE", 12},
    {"QUOTEEXISTS", 100},
    {"RADANG", 52},
    {"RANDOM", 96},
    {"READ", 25},
    {"RENAME", 78},
    {"RESPONSE", 19},
    {"ROUND", 29},
    {"SCRATCHNAME", 79},
    {"SEARCH", 5},
    {"SHOW", 39},
    {"SIN", 40},
    {"SORT", 86},
    {"SQRT", 47},
    {"SUBST", 22},
    {"SUBSTR", 3},
    {"TAN", 42},
    {"TASK", 63},
    {"TOKEN", 89},
    {"TRANSLATE", 10},
    {"TRIM", 11},
    {"TRUNCATE", 28},
    {"TYPE", 49},
    {"UNQUOTE", 13},
    {"UPCASE", 85},
    {"USERNAME", 36},
    {"VALUE", 30},
    {"VARIABLE", 31},
    {"VERIFY", 6},
    {"WRITE", 26},
};

void put_name(char* field, int32_t width, const char* name) { Fstr(field, width).set(name); }

// The names of a table in upper case, sorted, each with its position in the table: the
// names that begin with a word lie together, so a lookup visits those alone. It answers as
// the base library's list search does over the table: the first name equal to the word wins,
// else a word that begins exactly one name finds it, several are ambiguous.
struct NameIndex {
  std::vector<std::pair<std::string, int32_t>> names;

  // Names are read back from the filled table, so the index holds them as cut to the field width.
  // It has to be built again if the table's names change.
  void build(const char* table, int32_t width, int32_t count) {
    names.clear();
    for (int32_t i = 0; i < count; ++i) {
      std::string n(Fstr(const_cast<char*>(table) + static_cast<size_t>(i) * width, width).trim());
      for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      names.emplace_back(std::move(n), i + 1);
    }
    std::sort(names.begin(), names.end());
  }

  // Position (1-based) of the word; 0 none, -1 ambiguous.
  int32_t find(Fstr word, int32_t width) const {
    const std::string_view t = word.trim();
    char buffer[64];
    // The word is cut to the field width just as the stored names were; otherwise IACDISCONNECT
    // would not match its stored form IACDISCONNEC. A blank word finds nothing, though it would
    // count as a prefix of every name.
    const size_t n = std::min({t.size(), static_cast<size_t>(width), sizeof buffer});
    if (n == 0) return 0;
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
    const std::string_view w(buffer, n);
    // lower_bound lands on the first name not below the word, and in sorted order the names that
    // begin with it follow from there without a gap.
    auto it = std::lower_bound(names.begin(), names.end(), w, [](const std::pair<std::string, int32_t>& e,
                                                                 std::string_view v) { return std::string_view(e.first) < v; });
    int32_t exact = 0, prefixes = 0, first = 0;
    // &L matches itself exactly and returns its own entry despite &LABEL and others; &GO begins
    // &GOTO alone and finds it; &GET begins both &GETLASTPOINT and &GETPOINT, so the result is -1.
    for (; it != names.end() && it->first.compare(0, w.size(), w) == 0; ++it) {
      if (it->first.size() == w.size()) {
        if (exact == 0 || it->second < exact) exact = it->second;
      } else if (prefixes++ == 0) {
        first = it->second;
      }
    }
    if (exact != 0) return exact;
    return prefixes == 1 ? first : prefixes > 1 ? -1 : 0;
  }
};

NameIndex directive_index, function_index;

}  // namespace

void DIRBD() {
  DirectiveTable& t = dircmn;
  for (int32_t i = 0; i < kDirEntries; ++i) {
    put_name(t.name[i], kDirWidth, kDirectives[i].name);
    t.code[i] = kDirectives[i].code;
  }
  // Unlisted names such as &CWTQ keep a blank display row at their position, so the rows of
  // display and name stay parallel.
  std::memset(t.display, ' ', sizeof t.display);
  t.count = 0;
  for (int32_t i = 0; i < kDirEntries; ++i) {
    ++t.count;
    if (kDirectives[i].listed) {
      // Copied before CHRFCS is given the name field itself, so display keeps the spelling of the
      // list, as in &ListChar.
      std::memcpy(t.display[i], t.name[i], kDirWidth);
      CHRFCS(Fstr(t.name[i], kDirWidth));
    }
  }
  directive_index.build(&t.name[0][0], kDirWidth, t.count);
}

void FUNBD() {
  FunctionTable& t = funcmn;
  std::memset(t.index, 0, sizeof t.index);
  for (int32_t i = 0; i < kFunEntries; ++i) {
    // A name longer than the field is stored cut ("IACDISCONNEC").
    put_name(t.name[i], kFunWidth, kFunctions[i].name);
    t.code[i] = kFunctions[i].code;
    // Positions start at 1, leaving 0 to mean that no function has this code; FUNNAM relies on
    // that.
    t.index[t.code[i]] = i + 1;
  }
  function_index.build(&t.name[0][0], kFunWidth, kFunEntries);
}

// code is 0 both for an unknown and for an ambiguous word; entry tells them apart as 0 and -1.
void DIRLKP(Fstr word, int32_t& entry, int32_t& code) {
  entry = directive_index.find(word, kDirWidth);
  code = entry > 0 ? dircmn.code[entry - 1] : 0;
}

// LOG finds its own entry and code 94 although LOG10 starts the same way, while LOC is enough for
// LOCASE, code 68.
void FUNLKP(Fstr word, int32_t& entry, int32_t& code) {
  entry = function_index.find(word, kFunWidth);
  code = entry > 0 ? funcmn.code[entry - 1] : 0;
}

void FUNNAM(const int32_t& code, Fstr name) {
  // The range test comes before the subscript, so a code outside 1 to kFunCodes gives a blank name
  // instead of reading beyond the index.
  int32_t entry = (code >= 1 && code <= kFunCodes) ? funcmn.index[code] : 0;
  if (entry == 0) {
    name.clear();
    return;
  }
  name.set(Fstr(funcmn.name[entry - 1], kFunWidth).all());
}

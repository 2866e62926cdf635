// The option parsers of the choice functions and their flag splitter.
#include "qex/funopt.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "base/fstr.h"
#include "body.h"
#include "qex/fundset.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/names.h"
#include "mobase/tok.h"

namespace qex {
namespace {

// The 1-based entry of a keyword table that the word names, 0 for none.
int32_t keyword(const std::string& word, std::initializer_list<const char*> table, int32_t width) {
  // The words are padded to `width` and laid end to end, the form option_of() reads. A word longer
  // than the width would be cut by the resize, so the width must cover the longest one in the
  // table.
  std::string list;
  for (const char* w : table) {
    std::string e(w);
    e.resize(width, ' ');
    list += e;
  }
  if (word.empty()) return 0;
  return option_of(Fstr(word), list.data(), width, static_cast<int32_t>(table.size()));
}

std::string unquoted(const std::string& text) {
  if (text.empty()) return text;
  // CHRUNQ works in place, so it gets a copy. Empty text returns early and never reaches it.
  std::string t = text;
  CHRUNQ(Fstr(t.data(), static_cast<int32_t>(t.size())));
  return Fstr(t).str();
}

// Without a point find() gives npos and the whole word is kept; "-REGION.abc" gives "-REGION".
std::string upto_point(const std::string& word) { return word.substr(0, word.find('.')); }

// The path of a data-set list into directory and wild card: the expanded path's directory and
// last component, or the whole expanded path and "*" when that component is a plain name.
void split_path(const std::string& path, ChoiceOptions& out) {
  Ftext<256> full;
  ANAME(Fstr(path), full.f(), 0);
  Ftext<256> dir, entry;
  EDIR(full.f(), dir.f());
  EFILE(full.f(), entry.f());
  // A non-zero answer means a plain name: the path is then the directory to list, with "*" as the
  // wild card. Otherwise the last component is the wild card for the directory before it.
  if (chrvwdC(entry.str().c_str()) != 0) {
    out.directory = full.str();
    out.wild = "*";
  } else {
    out.directory = dir.str();
    out.wild = entry.str();
  }
}

// The arguments left after the switches, counted from 1. For "-NOSORT dir -LINE" the list is 2, 3:
// text(2) is "-LINE" and place(2) is 3, the number to report in a status. k must lie in 1 to n(),
// which is not checked here. `args` points at the caller's object, which has to outlive this one.
struct Positional {
  std::vector<int32_t> at;  // places among all the arguments
  const ChoiceArgs* args;
  int32_t n() const { return static_cast<int32_t>(at.size()); }
  std::string text(int32_t k) const { return args->text(at[k - 1]); }  // k-th positional
  int32_t place(int32_t k) const { return at[k - 1]; }
};

// Runs the flag splitter with the sort switch given and refuses more than `most` positional
// arguments; false when the parser ends here.
bool positional(const ChoiceArgs& args, ChoiceOptions& out, bool sort, int32_t most, Positional& p,
                int32_t& status) {
  p.args = &args;
  // FUNPOS reads the sort bit as the default that -SORT and -NOSORT change, so it must be set
  // before the call.
  out.flags = sort ? kChoiceSort : 0;
  FUNPOS(args, p.at, out.placement, out.flags, status);
  if (status == 0 && p.n() > most) status = -2;
  return status == 0;
}

struct KindCode {
  int32_t kind, subkind;
};

// The data-set parsers: `table` the keywords of argument 2 with their codes (none for the
// parsers of two arguments).
void data_set(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status, KindCode deflt,
              std::initializer_list<const char*> words, std::initializer_list<KindCode> codes) {
  // Fills in the defaults first, so a call without arguments gives the default kind in the current
  // directory.
  out = ChoiceOptions{};
  out.kind = deflt.kind;
  out.subkind = deflt.subkind;
  // An empty table makes the second argument the prompt and allows two arguments; with a table the
  // second is a keyword and the prompt comes third.
  const bool classed = words.size() > 0;
  Positional p;
  if (!positional(args, out, true, classed ? 3 : 2, p, status)) return;
  std::string path = "*";
  if (p.n() >= 1) {
    path = unquoted(p.text(1));
    // "#" holds the place of an argument that is left out and counts as "*", like an empty text.
    if (path == "#" || path.empty()) path = "*";
  }
  if (classed && p.n() >= 2) {
    std::string key, cls;
    FUNSPL(p.text(2), key, cls);
    if (key.size() > 32) key.resize(32);
    const int32_t k = keyword(key, words, 12);
    if (k == 0) {
      status = p.place(2);
      return;
    }
    // The words and codes are parallel lists, so a word added to one needs its pair at the same
    // place in the other.
    out.kind = codes.begin()[k - 1].kind;
    out.subkind = codes.begin()[k - 1].subkind;
    // The class text is checked against the kind and subkind just chosen. A mismatch is reported
    // at the second positional argument, where both parts were written.
    if (FUNKND(out.subkind, out.kind, cls) != 0) {
      status = p.place(2);
      return;
    }
    out.cls = cls;
    if (p.n() == 3) out.prompt = p.text(3);
  } else if (!classed && p.n() == 2) {
    out.prompt = p.text(2);
  }
  // Done last, so after a refusal the directory and wild card are still empty.
  split_path(path, out);
  status = 0;
}

// Entry by entry parallel to kLayerCodes; layer_class() returns the 1-based place in both.
const std::initializer_list<const char*> kLayerClasses = {
    "-ALL", "-POINT", "-LINE", "-POLYGON", "-NODE", "-TIC", "-TAT",
    "-SECTION", "-ROUTE", "-ARC", "-REGION", "-ANNOTATIONS", "-NETWORK", "-LINK"};
// Written for library layers, kinds 21 to 24. FUNADB adds 4 to reach 25 to 28, so -POINT is 22
// there and 26 here in the database form.
const KindCode kLayerCodes[] = {{21, 1}, {22, 1}, {22, 2}, {22, 3}, {22, 4}, {22, 5}, {22, 6},
                                {22, 7}, {22, 8}, {22, 2}, {22, 11}, {23, 6}, {24, 4}, {24, 5}};

int32_t layer_class(const std::string& word) { return keyword(upto_point(word), kLayerClasses, 12); }

}  // namespace

std::string ChoiceArgs::text(int32_t i) const {
  // The length is held to 0 to width, so a wrong one can't read into the next field. i counts from
  // 1; the const_cast only serves the Fstr constructor, as the text is just read.
  const int32_t n = std::clamp(lengths[i - 1], 0, width);
  return Fstr(const_cast<char*>(fields) + static_cast<size_t>(i - 1) * width, n).str();
}

void FUNPOS(const ChoiceArgs& args, std::vector<int32_t>& positions, std::array<int32_t, 4>& placement,
            int32_t& flags, int32_t& status) {
  placement = {};
  positions.clear();
  // `flags` is read here for the sort default and rebuilt below. The switches may stand anywhere,
  // and of several -SORT and -NOSORT the last one counts: "a -NONE b" leaves the positions 1 and
  // 3.
  bool sort = (flags & kChoiceSort) != 0, none = false, other = false;
  for (int32_t i = 1; i <= args.count; ++i) {
    switch (keyword(args.text(i), {"-NONE", "-OTHER", "-SORT", "-NOSORT"}, 68)) {
      case 1: none = true; break;
      case 2: other = true; break;
      case 3: sort = true; break;
      case 4: sort = false; break;
      default: positions.push_back(i);
    }
  }
  flags = (none ? kChoiceNone : 0) + (other ? kChoiceOther : 0) + (sort ? kChoiceSort : 0);
  status = 0;
}

// The text forms of the dataset parsers' specifier split and class check.
void FUNSPL(const std::string& spec, std::string& first, std::string& second) {
  // Each half gets a buffer as long as the whole text, since either may take up nearly all of it.
  std::string a(spec.size(), ' '), b(spec.size(), ' ');
  FUNSPL(Fstr(spec), Fstr(a.data(), static_cast<int32_t>(a.size())), Fstr(b.data(), static_cast<int32_t>(b.size())));
  first = Fstr(a).str();
  second = Fstr(b).str();
}

int32_t FUNKND(int32_t subkind, int32_t kind, const std::string& cls) {
  int32_t status = 0;
  FUNKND(subkind, kind, Fstr(cls), status);
  return status;
}

void FUNACV(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status) {
  // "#" selects the same pair as -ALL, which is also the default, so skipping the argument and
  // leaving it out come to the same thing. -ARC is another word for -LINE.
  data_set(args, out, status, {1, 1},
           {"-ALL", "#", "-ADDRESS", "-POINT", "-LINE", "-POLYGON", "-NODE", "-TIC", "-TAT", "-SECTION",
            "-ROUTE", "-ARC", "-REGION", "-NETWORK", "-LINK", "-ANNOTATIONS"},
           {{1, 1}, {1, 1}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 2},
            {2, 11}, {4, 4}, {4, 5}, {3, 6}});
}

void FUNAIM(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status) {
  // Here the default is not -ALL: a missing argument, "#" and -EXT give subkind 0, while -ALL
  // gives 1.
  data_set(args, out, status, {80, 0},
           {"-EXT", "-ALL", "#", "-RLC", "-SUNRASTER", "-ERDAS", "-TIFF", "-BIL", "-BIP", "-GRID", "-BSQ",
            "-IMAGINE", "-ADRG", "-BMP", "-JFIF"},
           {{80, 0}, {80, 1}, {80, 0}, {80, 2}, {80, 3}, {80, 4}, {80, 8}, {80, 9}, {80, 10}, {80, 11},
            {80, 12}, {80, 13}, {80, 14}, {80, 15}, {80, 16}});
}

// No keyword table, so the arguments are a path and a prompt.
void FUNAGR(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status) { data_set(args, out, status, {40, 1}, {}, {}); }
void FUNASK(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status) { data_set(args, out, status, {70, 1}, {}, {}); }
void FUNATN(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status) { data_set(args, out, status, {30, 1}, {}, {}); }

// The order is directory, kind, -NOEXTENSION, prompt, and what a place may hold depends on how
// many arguments there are.
void FUNAFL(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status) {
  out = ChoiceOptions{};
  out.kind = 60;
  out.subkind = 1;
  Positional p;
  if (!positional(args, out, true, 4, p, status)) return;
  static const KindCode codes[] = {{60, 1}, {60, 2}, {60, 3}, {60, 4}, {50, 1}};
  auto kind_of = [&](int32_t k) {
    return keyword(p.text(k), {"-FILE", "-DIRECTORY", "-WORKSPACE", "-DRIVES", "-QIRO"}, 10);
  };
  auto noext = [&](int32_t k) { return keyword(p.text(k), {"-NOEXTENSION"}, 12) == 1; };
  auto set_kind = [&](int32_t k) {
    out.kind = codes[k - 1].kind;
    out.subkind = codes[k - 1].subkind;
  };
  status = 0;
  if (p.n() >= 1) {
    // A keyword in first place means that the directory was left out. It is refused here, or it
    // would be taken for a directory name.
    if (kind_of(1) || noext(1)) {
      status = p.place(1);
      return;
    }
    out.directory = unquoted(p.text(1));
  }
  if (p.n() == 2) {
    // -NOEXTENSION is accepted only after a kind, so as the second argument it is refused. Another
    // word that is no kind is the prompt.
    if (noext(2)) {
      status = p.place(2);
    } else if (const int32_t k = kind_of(2)) {
      set_kind(k);
    } else {
      out.prompt = p.text(2);
    }
    return;
  }
  if (p.n() >= 3) {
    // With three or more arguments the second has to be a kind; the freedom moves to the third,
    // which is -NOEXTENSION or the prompt.
    const int32_t k = kind_of(2);
    if (!k) {
      status = p.place(2);
      return;
    }
    set_kind(k);
    if (p.n() == 3) {
      if (noext(3))
        out.no_extension = true;
      else
        out.prompt = p.text(3);
      return;
    }
    // With four arguments the third must be -NOEXTENSION, and the fourth is the prompt.
    if (!noext(3)) {
      status = p.place(3);
      return;
    }
    out.no_extension = true;
    out.prompt = p.text(4);
  }
}

void FUNALB(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status) {
  out = ChoiceOptions{};
  out.kind = 10;
  out.subkind = 1;
  Positional p;
  if (!positional(args, out, true, 4, p, status)) return;
  status = 0;
  if (p.n() == 0) return;
  // The first argument decides how the rest are read. Only -LIBRARY may stand alone; -TILE and
  // -LAYER need a second argument and give -2 without it.
  const int32_t what = keyword(p.text(1), {"-LIBRARY", "-TILE", "-LAYER"}, 8);
  if (what == 0) {
    status = p.place(1);
    return;
  }
  if (what == 1) {
    if (p.n() >= 2) out.directory = p.text(2);
    if (p.n() >= 3) out.prompt = p.text(3);
    if (p.n() == 4) status = p.place(4);
  } else if (p.n() < 2) {
    status = -2;
  } else if (what == 2) {
    out.kind = 11;
    out.directory = p.text(2);
    if (p.n() >= 3) out.prompt = p.text(3);
    if (p.n() == 4) status = p.place(4);
  } else {
    out.kind = 21;
    out.directory = p.text(2);
    if (p.n() >= 3) {
      // The third argument of -LAYER is a class if it names one and otherwise the prompt, provided
      // it is the last. With a fourth argument the third must be a class.
      const int32_t c = layer_class(p.text(3));
      if (c) {
        out.kind = kLayerCodes[c - 1].kind;
        out.subkind = kLayerCodes[c - 1].subkind;
      }
      if (p.n() == 3 && !c) out.prompt = p.text(3);
      if (p.n() == 4) {
        if (!c)
          status = p.place(3);
        else
          out.prompt = p.text(4);
      }
    }
  }
  if (status != 0) return;
  // The quotes come off only once the arguments are accepted; library arguments skip split_path(),
  // so there is no wild card.
  out.directory = unquoted(out.directory);
}

void FUNADB(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status) {
  out = ChoiceOptions{};
  out.kind = 12;
  out.subkind = 1;
  Positional p;
  if (!positional(args, out, true, 5, p, status)) return;
  status = 0;
  if (p.n() == 0) return;
  // The short words and their -KL forms share branches below through their numbers, so a word put
  // in the middle of this list would shift the case labels.
  const int32_t what = keyword(p.text(1),
                               {"-DATABASE", "-LIBRARY", "-LAYER", "-KLDATABASE", "-KLLIBRARY", "-KLLAYER",
                                "-KLQIROTABLE", "-KLDBMSTABLE", "-KLHISTORICALVIEW", "-KLHVIEW", "-KLCONNECT"},
                               17);
  const int32_t n = p.n();
  // A missing argument reads as empty text, so the branches can fetch optional ones without
  // testing the count.
  auto arg = [&](int32_t k) { return k <= n ? p.text(k) : std::string(); };
  switch (what) {
    case 1: case 4:  // databases
      out.wild = arg(2);
      out.prompt = arg(3);
      if (n >= 4) status = p.place(4);
      break;
    case 2: case 5: case 7:  // libraries, QIRO tables of a database
      if (n < 2) {
        status = -2;
        break;
      }
      out.kind = what == 7 ? 14 : 13;
      out.directory = arg(2);
      out.wild = arg(3);
      out.prompt = arg(4);
      if (n >= 5) status = p.place(5);
      break;
    case 3: case 6: {  // layers of a library
      if (n < 2) {
        status = -2;
        break;
      }
      out.kind = 25;
      out.directory = arg(2);
      const int32_t c = n >= 3 ? layer_class(arg(3)) : 0;
      if (c) {
        // Moves a library layer code to its database one: -LINE goes from 22 to 26, and -ALL from
        // 21 to 25, the kind already set.
        out.kind = kLayerCodes[c - 1].kind + 4;
        out.subkind = kLayerCodes[c - 1].subkind;
      }
      // With three arguments the third is a class or the prompt. With four, a class is followed by
      // the prompt, and a third that is no class is the wild card. Five need class, wild card and
      // prompt, so a third that is no class is refused.
      if (n == 3) {
        if (!c) out.prompt = arg(3);
      } else if (n == 4) {
        if (c) {
          out.prompt = arg(4);
        } else {
          out.wild = arg(3);
          out.prompt = arg(4);
        }
      } else if (n == 5) {
        if (!c) {
          status = p.place(3);
          break;
        }
        out.wild = arg(4);
        out.prompt = arg(5);
      }
      break;
    }
    case 8:  // DBMS tables of a connection
      if (n < 3) {
        status = -2;
        break;
      }
      out.kind = 15;
      // The table's owner is kept as one text: "a" and "b" give "a@b", with the wild card and the
      // prompt after them.
      out.directory = arg(2) + "@" + arg(3);
      out.wild = arg(4);
      out.prompt = arg(5);
      break;
    case 9: case 10: {  // historical views
      if (n > 4) {
        status = -2;
        break;
      }
      out.kind = 17;
      // In the order of the three words below; the codes are the ones view_object() stores for the
      // listings.
      static const int32_t table_kinds[] = {25, 14, 15};
      const int32_t t = n >= 2 ? keyword(arg(2), {"-LAYER", "-QIROTABLE", "-DBMSTABLE"}, 17) : 0;
      if (t) out.subkind = table_kinds[t - 1];
      // An object word in second place moves the directory to the third when there are four
      // arguments. With three, the second is either the object or the directory, and the third is
      // the prompt in both cases.
      if (n == 2) {
        if (!t) out.prompt = arg(2);
      } else if (n == 3) {
        if (!t) out.directory = arg(2);
        out.prompt = arg(3);
      } else if (n == 4) {
        if (!t) {
          status = p.place(4);
          break;
        }
        out.directory = arg(3);
        out.prompt = arg(4);
      }
      break;
    }
    case 11:  // a connection
      out.kind = 18;
      out.prompt = arg(2);
      if (n >= 3) status = p.place(3);
      break;
    default:
      status = p.place(1);
  }
  if (status != 0) return;
  // Texts of up to two characters are left alone, so a bare pair of quotes stays as written.
  for (std::string* s : {&out.directory, &out.wild, &out.prompt})
    if (s->size() > 2) *s = unquoted(*s);
}

void FUNALAYERS(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status) {
  out = ChoiceOptions{};
  Positional p;
  if (!positional(args, out, true, 2, p, status)) return;
  if (p.n() >= 1) {
    std::string word = p.text(1);
    if (word.size() > 32) word.resize(32);
    const int32_t c = keyword(word, {"-ALL", "#", "-POINT", "-LINE", "-POLYGON", "-NODE", "-TIC", "-TAT",
                                     "-SECTION", "-ROUTE", "-ARC", "-REGION", "-LINK", "-ANNOTATIONS"},
                              12);
    if (c == 0) {
      status = p.place(1);
      return;
    }
    // Entries 1 and 2, -ALL and "#", mean no restriction and leave the class empty. Otherwise the
    // word is kept as typed, cut to 32 characters, and not as a code.
    if (c > 2) out.cls = word;
  }
  if (p.n() >= 2) {
    // The word is only checked here; what goes into `wild` is the text itself, and no number for
    // it is kept.
    if (keyword(p.text(2), {"-KRO", "-SHAPE", "-ALL"}, 8) == 0) {
      status = p.place(2);
      return;
    }
    out.wild = p.text(2);
  }
  status = 0;
}

namespace {

// One number of a range list: digits only, 0 to 1035.
bool symbol_number(const std::string& s) {
  // Five digits at most keep atoi within range. Leading zeros pass, so "01035" is accepted, while
  // "1036" fails the limit.
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::atoi(s.c_str()) <= 1035;
}

}  // namespace

// A range list: entries separated by ",", each a number or two joined by "-" (or "->").
bool FUNASC(const std::string& list) {
  // Checks the form and the limits of the numbers, not their order: "1-5,9,12->20" passes and so
  // does "9-3". "5," fails because the entry after the last comma is empty, and "-5" because
  // nothing stands before the dash.
  if (list.empty()) return false;
  size_t from = 0;
  while (true) {
    const size_t comma = list.find(',', from);
    const std::string entry = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    const size_t dash = entry.find('-');
    if (dash == std::string::npos) {
      if (!symbol_number(entry)) return false;
    } else {
      size_t second = dash + 1;
      if (second < entry.size() && entry[second] == '>') ++second;
      if (!symbol_number(entry.substr(0, dash)) || !symbol_number(entry.substr(second))) return false;
    }
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

// The number word of [GETSYMBOL]: 1 -NUMBER, 2 -NONUMBER, 0 neither (entries 10 wide).
int32_t FUNASN(const std::string& word) { return keyword(word, {"-NUMBER", "-NONUMBER"}, 10); }
// Whether the word is -RANGE.
bool FUNASR(const std::string& word) { return keyword(word, {"-RANGE"}, 8) == 1; }

void FUNASY(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status) {
  out = ChoiceOptions{};
  // 2 is the -NONUMBER code of FUNASN, so numbers are off unless -NUMBER is given. Sorting is off
  // by default too, unlike in the other parsers.
  out.number = 2;
  Positional p;
  if (!positional(args, out, false, 5, p, status)) return;
  const int32_t n = p.n();
  if (n < 1) {
    status = -2;
    return;
  }
  out.kind = keyword(p.text(1), {"-LINE", "-MARKER", "-SHADE", "-TEXT"}, 8);
  if (out.kind == 0) {
    status = 1;
    return;
  }
  auto number_word = [&](int32_t k) { return FUNASN(p.text(k)); };
  auto is_range = [&](int32_t k) { return FUNASR(p.text(k)); };
  int32_t list_at = 0, prompt_at = 0;
  status = 0;
  auto number_at = [&](int32_t k) {
    // Stores the choice as well as testing for it, so a call in a condition below already sets
    // out.number. A word that is neither leaves the default.
    const int32_t w = number_word(k);
    if (w) out.number = w;
    return w != 0;
  };
  if (n == 2) {
    // With two arguments the second is a number word if it reads as one, and otherwise the prompt.
    if (!number_at(2)) prompt_at = 2;
  } else if (n == 3) {
    // With three, -RANGE takes the third as its list. Without it the second must be a number word,
    // and the third is the prompt.
    if (is_range(2)) {
      list_at = 3;
    } else if (!number_at(2)) {
      status = 2;
    } else {
      prompt_at = 3;
    }
  } else if (n >= 4) {
    // A number word, -RANGE and its list; or -RANGE and its list, then a number word (or,
    // with four arguments, the prompt). A fifth argument is the prompt.
    if (is_range(2)) {
      list_at = 3;
      if (!number_at(4)) {
        if (n == 4)
          prompt_at = 4;
        else
          status = 4;
      }
    } else if (!number_at(2)) {
      status = 2;
    } else if (!is_range(3)) {
      status = 3;
    } else {
      list_at = 4;
    }
    if (n == 5) prompt_at = 5;
  }
  if (status != 0) return;
  if (list_at) {
    // The list is kept as text and only checked here. Without one the whole range is written out,
    // up to the same 1035 that symbol_number() allows.
    out.wild = p.text(list_at);
    if (!FUNASC(out.wild)) {
      status = list_at;
      return;
    }
  } else {
    out.wild = "1-1035";
  }
  if (prompt_at) out.prompt = unquoted(p.text(prompt_at));
}

}  // namespace qex

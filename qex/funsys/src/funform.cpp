// The choice fields' services: option splitters, data-source dates and the typed-value check.
#include "qex/funform.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "body.h"
#include "mobase/edit.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mofeat/qiro.h"
#include "mofeat/qiroat.h"
#include "mofeat/qtabfile.h"
#include "mofeat/wrk.h"
#include "qex/fmmenu.h"
#include "qex/funcheck.h"
#include "qex/fungch.h"
#include "qex/funitem.h"
#include "qex/kfile.h"
#include "qex/qexmsg.h"

namespace qex {

namespace {

constexpr int32_t kTokenWidth = 128;

// The tokens of an option string as the parsers take them: fields of 128 characters and their
// lengths.
struct Tokens {
  // Token k starts at k * 128 in one blank-padded block. args() hands out the vectors' own data,
  // so its result is good only while this object lives and is not split into again.
  std::vector<char> fields;
  std::vector<int32_t> lengths;
  int32_t count = 0;
  ChoiceArgs args() const { return ChoiceArgs{fields.data(), kTokenWidth, lengths.data(), count}; }
};

// Blank-separated words, a quoted string kept whole. Status 0; -1 more than `most`; -2 one
// longer than the field.
void split_blanks(const std::string& text, int32_t most, Tokens& t, int32_t& status) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::string w;
    char quote = 0;
    // A quote may open in mid-word and is kept, and the other quote mark inside it is plain text:
    // `-A 'b c'` gives the two words -A and 'b c'. An unclosed quote runs to the end of the text.
    for (; i < text.size() && (quote != 0 || text[i] != ' '); ++i) {
      const char c = text[i];
      if (quote == 0 && (c == '\'' || c == '"')) quote = c;
      else if (c == quote) quote = 0;
      w += c;
    }
    words.push_back(w);
  }
  status = 0;
  // Both checks are made, the width last, so -2 wins when both fail; `t` is then left as it was.
  if (static_cast<int32_t>(words.size()) > most) status = -1;
  for (const std::string& w : words)
    if (w.size() > static_cast<size_t>(kTokenWidth)) status = -2;
  if (status != 0) return;
  t.count = static_cast<int32_t>(words.size());
  // At least one field is allocated, so the parsers get usable pointers for an empty option string
  // too.
  t.fields.assign(static_cast<size_t>(std::max(t.count, 1)) * kTokenWidth, ' ');
  t.lengths.assign(static_cast<size_t>(std::max(t.count, 1)), 0);
  for (int32_t k = 0; k < t.count; ++k) {
    std::copy(words[k].begin(), words[k].end(), t.fields.begin() + static_cast<ptrdiff_t>(k) * kTokenWidth);
    t.lengths[static_cast<size_t>(k)] = static_cast<int32_t>(words[k].size());
  }
}

// The token splitter of mobase: blanks and commas separate.
void split_commas(const std::string& text, int32_t most, Tokens& t, int32_t& status) {
  t.fields.assign(static_cast<size_t>(most) * kTokenWidth, ' ');
  t.lengths.assign(static_cast<size_t>(most), 0);
  std::string copy = text.empty() ? std::string(" ") : text;
  CHRTKN(Fstr(copy.data(), static_cast<int32_t>(copy.size())), most, t.fields.data(), kTokenWidth, t.count, status);
  if (status != 0) return;
  // CHRTKN is given no place for lengths, so they are measured from the padded fields: "-SORT" in
  // its 128 characters counts as 5.
  for (int32_t k = 0; k < t.count; ++k)
    t.lengths[static_cast<size_t>(k)] =
        Fstr(t.fields.data() + static_cast<size_t>(k) * kTokenWidth, kTokenWidth).lenchr();
}

using Parser = void (*)(const ChoiceArgs&, ChoiceOptions&, int32_t&);

// `status` carries a failure of either step, and the parser does not see the tokens of a failed
// split.
void split_and_parse(const std::string& options, int32_t most, Parser parser, ChoiceOptions& out,
                     int32_t& status) {
  Tokens t;
  split_commas(options, most, t, status);
  if (status == 0) parser(t.args(), out, status);
}

// The date stamp of a named file or directory; 0 with the probe's status when it fails.
void FUNDCI(const std::string& path, int32_t& date, int32_t& status) {
  date = 0;
  KFLSDR(Fstr(path), date, status);
  if (status != 0) date = 0;
}

// The date stamp of an existing directory: 0 and -1 without probing when it does not exist.
void FUNDFI(const std::string& path, int32_t& date, int32_t& status) {
  int32_t st = -1;
  if (!path.empty()) DEXIST(Fstr(path), st);
  if (st != 0) {
    date = 0;
    status = -1;
    return;
  }
  FUNDCI(path, date, status);
}

// The public date routines below call this before they look anything up: an early return then
// already says "no date", and later steps overwrite it.
void no_date(int32_t& date, int32_t& status) {
  date = 0;
  status = -1;
}

void report(const char* text) { NONFTL(Fstr(text), -1); }

// The data file of a table named by directory, word and table; empty when none.
std::string table_file(Fstr dir, Fstr word, Fstr table) {
  Ftext<256> path;
  int32_t st = 0;
  INFTBF(table, dir, word, path.f(), st);
  return st == 0 ? path.str() : std::string();
}

// The data file of a dataset's table "<prefix><suffix>" in its workspace's QIRO directory.
std::string dataset_table_file(Fstr dataset, const std::string& suffix) {
  Ftext<128> dir, prefix;
  Ftext<8> word;
  INFARC(dataset, dir.f(), word.f(), prefix.f());
  // Without this test the suffix alone, such as ".vat", would be looked up as a table name.
  if (prefix.str().empty()) return {};
  return table_file(dir.f(), word.f(), Fstr(prefix.str() + suffix));
}

// The directory file of a QIRO directory.
std::string directory_file(Fstr dir) {
  Ftext<256> path;
  int32_t st = 0;
  INFDRF(dir, path.f(), st);
  return st == 0 ? path.str() : std::string();
}

// The date stamp of a QIRO directory (its directory file): 0 and -1 when it has none.
void FUNDIN(Fstr dir, int32_t& date, int32_t& status) {
  const std::string file = directory_file(dir);
  if (file.empty()) {
    date = 0;
    status = -1;
    return;
  }
  FUNDCI(file, date, status);
}

}  // namespace

// The number sizes the split's fields and is the most tokens asked of it; raise it together with
// the options that the parser beside it accepts.
void FUNSDB(const std::string& o, ChoiceOptions& out, int32_t& st) { split_and_parse(o, 13, FUNADB, out, st); }
void FUNSLB(const std::string& o, ChoiceOptions& out, int32_t& st) { split_and_parse(o, 13, FUNALB, out, st); }
void FUNSFL(const std::string& o, ChoiceOptions& out, int32_t& st) { split_and_parse(o, 13, FUNAFL, out, st); }
void FUNSCV(const std::string& o, ChoiceOptions& out, int32_t& st) { split_and_parse(o, 8, FUNACV, out, st); }
void FUNSIM(const std::string& o, ChoiceOptions& out, int32_t& st) { split_and_parse(o, 8, FUNAIM, out, st); }
void FUNSSK(const std::string& o, ChoiceOptions& out, int32_t& st) { split_and_parse(o, 8, FUNASK, out, st); }
void FUNSGR(const std::string& o, ChoiceOptions& out, int32_t& st) { split_and_parse(o, 8, FUNAGR, out, st); }
void FUNSTN(const std::string& o, ChoiceOptions& out, int32_t& st) { split_and_parse(o, 8, FUNATN, out, st); }
void FUNSLAYERS(const std::string& o, ChoiceOptions& out, int32_t& st) {
  split_and_parse(o, 8, FUNALAYERS, out, st);
}

void FUNSSY(const std::string& options, ChoiceOptions& out, int32_t& status) {
  // A range list holds commas: only blanks separate here.
  Tokens t;
  split_blanks(options, 7, t, status);
  if (status == 0) FUNASY(t.args(), out, status);
}

void FUNSIT(const std::string& options, ItemListOptions& out, int32_t& status) {
  Tokens t;
  split_commas(options, 13, t, status);
  if (status == 0) FUNAIT(t.args(), out, status);
}

// FUNAUN reads the raw blank-padded fields without their lengths and fills the caller's variables
// one by one; after a failed split it is not called.
void FUNSUN(const std::string& options, Fstr dataset, Fstr class_text, int32_t& kind, int32_t& subkind, Fstr item,
            int32_t& flags, Fstr text, int32_t& text_length, int32_t& status) {
  Tokens t;
  split_commas(options, 13, t, status);
  if (status == 0)
    FUNAUN(t.fields.data(), kTokenWidth, t.count, dataset, class_text, kind, subkind, item, flags, text, text_length,
           status);
}

// The option string names the source itself: the first token is its kind and the second its path.
// The split has a status of its own, so a failed split, an empty string or another kind leaves
// date 0 and status -1.
void FUNDCH(const std::string& options, int32_t& date, int32_t& status) {
  no_date(date, status);
  Tokens t;
  int32_t st = 0;
  split_commas(options, 13, t, st);
  if (st != 0 || t.count == 0) return;
  const ChoiceArgs a = t.args();
  const std::string first = lower_case(a.text(1));
  const std::string second = t.count >= 2 ? a.text(2) : std::string();
  std::string path;
  if (first == "-file") {
    Ftext<256> full;
    ANAME(Fstr(second.empty() ? std::string("*") : second), full.f(), -17);
    path = full.str();
  } else if (first == "-qiro") {
    Ftext<128> dir;
    Ftext<8> word;
    Ftext<32> table;
    INFPTH(Fstr(second.empty() ? std::string(" ") : second), dir.f(), word.f(), table.f());
    path = table_file(dir.f(), word.f(), table.f());
    if (path.empty()) return;
  } else {
    return;
  }
  FUNDCI(path, date, status);
}

void FUNDDB(Fstr name, const int32_t& kind, int32_t& date, int32_t& status) {
  // Kinds 12 to 28 are accepted. 12 dates the catalogue directory, 13 and 14 answer -3, 21 to 28
  // answer -8, and 15 to 20 keep the -1 set by no_date without a message.
  if (kind < 12 || kind > 28) FATAL(Fstr("Invalid code (FUNDDB)"), -1);
  no_date(date, status);
  // The catalogue's databases and libraries are not defined: only the catalogue directory
  // itself can be dated.
  (void)name;
  if (kind == 12) {
    Ftext<256> dir;
    // The installation directory keeps its case: the file system tells names apart.
    ANAME(Fstr("$ZEMHOME/kelvarn"), dir.f(), 0);
    const std::string path = dir.str();
    int32_t st = -1;
    if (!path.empty()) DEXIST(Fstr(path), st);
    if (st != 0) {
      report("Error locating $ZEMHOME/kelvarn");
      status = -2;
    } else {
      FUNDCI(path, date, status);
    }
  } else if (kind == 13 || kind == 14) {
    report("Error locating Kelvarn database directory");
    status = -3;
  } else if (kind >= 21) {
    report("Error locating Kelvarn library");
    status = -8;
  }
  trace(Trace::men, "FUNDDB, status %1%, date %2%", status, date);
}

void FUNDLB(Fstr library, const int32_t& kind, int32_t& date, int32_t& status) {
  // Kinds 10, 11 and 21 to 24 are accepted; 10 leaves date 0 and status -1 silently, the others
  // report and answer -3.
  if (kind != 10 && kind != 11 && (kind < 21 || kind > 24)) FATAL(Fstr("Invalid code (FUNDLB)"), -1);
  no_date(date, status);
  // No map-library catalogue is defined: its library list is empty and has no date, and no
  // named library is found.
  (void)library;
  if (kind != 10) {
    report("Library does not exist");
    status = -3;
  }
  trace(Trace::men, "FUNDLB, status %1%, date %2%, library qiro file %3%", status, date, std::string());
}

// The pattern is reduced to the directory it points into, and that is dated instead of the files
// that match: kind 60 takes the directory itself, other kinds the directory file of a QIRO
// directory.
void FUNDFL(Fstr pattern, const int32_t& kind, const int32_t&, const int32_t&, int32_t& date, int32_t& status) {
  no_date(date, status);
  if (kind == 60) {
    Ftext<256> full, dir;
    ANAME(Fstr(pattern.blank() ? std::string("*") : pattern.str()), full.f(), -17);
    EDIR(full.f(), dir.f());
    FUNDFI(dir.str(), date, status);
    return;
  }
  Ftext<128> dir, full;
  Ftext<8> word;
  Ftext<32> table;
  INFPTH(Fstr(pattern.blank() ? std::string(" ") : pattern.str()), dir.f(), word.f(), table.f());
  ANAME(dir.f(), full.f(), 0);
  FUNDIN(full.f(), date, status);
}

void FUNDCV(Fstr directory, Fstr, Fstr, const int32_t& kind, const int32_t&, int32_t& date, int32_t& status) {
  no_date(date, status);
  const std::string dir = directory.str();
  if (dir.empty()) return;
  // For 30 and 80 an existing directory is enough. Other kinds must be a workspace, told by the
  // lowest bit of the WRKEXI flags; when it is off the function returns with -1 and without a
  // trace line.
  if (kind == 30 || kind == 80) {
    FUNDFI(dir, date, status);
  } else {
    int32_t flags = 0;
    WRKEXI(Fstr(dir), flags);
    if ((flags & 1) == 0) return;
    FUNDCI(dir, date, status);
  }
  trace(Trace::men, "FUNDCV, status %1%, date %2%, workspace %3%", status, date, dir);
}

// The kind decides how the dataset name leads to a data file: for 2 the table is built from
// prefix, feature class and subclass, for 40 and 70 from the prefix and a fixed suffix, and for 50
// the dataset is itself a table name. When no file is found the date stays 0 with status -1.
void FUNDUI(Fstr dataset, Fstr subclass, const int32_t& kind, const int32_t& feature_class, Fstr item, int32_t& date,
            int32_t& status) {
  no_date(date, status);
  if (dataset.blank() || item.blank()) return;
  std::string file;
  switch (kind) {
    case 2: {
      if ((feature_class == 7 || feature_class == 8) && subclass.blank()) return;
      Ftext<128> dir, prefix;
      Ftext<8> word;
      Ftext<32> table;
      INFARC(dataset, dir.f(), word.f(), prefix.f());
      INFCOV(prefix.f(), feature_class, subclass, table.f());
      if (table.str().empty()) return;
      file = table_file(dir.f(), word.f(), table.f());
      break;
    }
    case 40:
      file = dataset_table_file(dataset, ".vat");
      break;
    case 70:
      file = dataset_table_file(dataset, ".index");
      break;
    case 50: {
      Ftext<128> dir;
      Ftext<8> word;
      Ftext<32> table;
      INFPTH(dataset, dir.f(), word.f(), table.f());
      file = table_file(dir.f(), word.f(), table.f());
      break;
    }
    default:
      // Address tables (no command makes them) and layers (not defined) have no data file.
      return;
  }
  if (!file.empty()) FUNDCI(file, date, status);
  trace(Trace::men, "FUNDUI, status %1%, date %2%, qiro data file %3%", status, date, file);
}

// Unlike FUNDUI, which dates one table's file, this dates the directory file of the place the
// dataset is in, so the word and table parts are filled but not used.
void FUNDIT(Fstr dataset, Fstr subclass, const int32_t& kind, const int32_t& feature_class, int32_t& date,
            int32_t& status) {
  no_date(date, status);
  if (dataset.blank()) return;
  Ftext<128> dir, rest;
  Ftext<8> word;
  Ftext<32> table;
  switch (kind) {
    case 2:
      // Kind 2 differs from 1, 40 and 70 by this check alone and then shares their split.
      if ((feature_class == 7 || feature_class == 8) && subclass.blank()) return;
      [[fallthrough]];
    case 1:
    case 40:
    case 70:
      INFARC(dataset, dir.f(), word.f(), rest.f());
      break;
    case 50:
      INFPTH(dataset, dir.f(), word.f(), table.f());
      break;
    default:
      // Map-library and catalogue layers are not defined: no location.
      return;
  }
  if (dir.str().empty()) return;
  FUNDIN(dir.f(), date, status);
  trace(Trace::men, "FUNDIT, status %1%, date %2%, qiro directory %3%", status, date, directory_file(dir.f()));
}

// Returns 0 for an accepted text, -1 for a refused one or an unknown type, and -2 when the option
// string cannot be parsed. Most types work in two steps: the options are parsed first, and the
// check then uses what was found in them.
int32_t form_source_check(int32_t value_type, std::string_view options, std::string& text) {
  const std::string o(options);
  int32_t st = 0;
  // Folds a check's own status to 0 or -1, so that -2 keeps its one meaning: a check answering 5
  // gives -1.
  auto checked = [&](int32_t check) { return check == 0 ? 0 : -1; };
  switch (value_type) {
    case -2: {
      ItemListOptions io;
      FUNSIT(o, io, st);
      if (st != 0) return -2;
      FUNVIT(text, io.directory, io.cls, io.kind, io.subkind, io.item_kind, io.item_type, io.flags, st);
      return checked(st);
    }
    case -3: {
      Ftext<128> dataset;
      Ftext<32> cls, item;
      Ftext<256> prompt;
      int32_t kind = 0, subkind = 0, flags = 0, n = 0;
      FUNSUN(o, dataset, cls, kind, subkind, item, flags, prompt, n, st);
      if (st != 0) return -2;
      FUNVUN(text, dataset.str(), cls.str(), kind, subkind, item.str(), st);
      return checked(st);
    }
    // These types are accepted whatever the text and the options say.
    case -12:
    case -14:
    case -15:
      return 0;
    default:
      break;
  }
  ChoiceOptions c;
  switch (value_type) {
    case -4: FUNSCV(o, c, st); break;
    case -5: FUNSTN(o, c, st); break;
    case -6: FUNSFL(o, c, st); break;
    case -7: FUNSLB(o, c, st); break;
    case -8: FUNSSY(o, c, st); break;
    case -9: FUNSGR(o, c, st); break;
    case -10: FUNSSK(o, c, st); break;
    case -11: FUNSIM(o, c, st); break;
    case -13: FUNSLAYERS(o, c, st); break;
    // Unknown types end here, so the `default` of the next switch stands for exactly -4, -9, -10
    // and -11. A type added above falls to FUNVCV unless it gets a case of its own below.
    default: return -1;
  }
  if (st != 0) return -2;
  switch (value_type) {
    case -5: FUNVTN(text, c.directory, st); break;
    case -6: FUNVFL(text, c.directory, c.kind, c.subkind, c.no_extension, st); break;
    case -7: FUNVLB(text, c.directory, c.kind, c.subkind, st); break;
    case -8: FUNVSY(text, c.wild, st); break;
    case -13: st = FUNFLY(Fstr(c.cls), Fstr(c.wild), Fstr(text)); break;
    default: FUNVCV(text, c.directory, c.cls, c.kind, c.subkind, st); break;
  }
  return checked(st);
}

namespace {

// A CHOICE field's typed text against the choices of its option string: the set is built
// quietly under keys no macro's [GETCHOICE] uses, and freed after the check.
int32_t choice_check(std::string_view options, std::string& text, int32_t& entry) {
  // Differs from the keys -1, -1 that gch_AfterCall looks at, so a check cannot set off the
  // variable assignment there.
  constexpr int32_t kKey = -2;
  const std::string o(options);
  int32_t count = 0, width = 0, flags = 0, prompt_length = 0, st = 0, placement[4] = {0, 0, 0, 0};
  Ftext<256> prompt;
  // Messages are off just for the build. They are switched on again before the status is looked
  // at, so the failure return cannot leave them off.
  SETCHOCTX(0);
  gch_FormChoices(Fstr(o), static_cast<int32_t>(o.size()), count, width, placement, flags, prompt, prompt_length,
                  kKey, kKey, st);
  SETCHOCTX(1);
  if (st != 0) {
    FREECHOICE(kKey, kKey);
    return -2;
  }
  // The match number and the verdict come from separate calls: FUNVCH decides, and a text it
  // accepts without a match gives entry 0.
  const int32_t match = FUNVCS(text, count, width);
  FUNVCH(text, count, width, flags, st);
  // Freed before the verdict is looked at, so both outcomes release the set.
  FREECHOICE(kKey, kKey);
  if (st != 0) return -1;
  entry = match > 0 ? match : 0;
  return 0;
}

}  // namespace

void form_register_checks() {
  // Type -1 goes to choice_check, which alone can set `entry`; the others leave it at 0. The first
  // argument is not used.
  form_list_check() = [](int32_t, int32_t value_type, std::string_view source, std::string& text, int32_t& entry) {
    entry = 0;
    if (value_type == -1) return choice_check(source, text, entry);
    return form_source_check(value_type, source, text);
  };
}

}  // namespace qex

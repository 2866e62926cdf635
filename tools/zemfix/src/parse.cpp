// zemfix: reading a description into datasets, checking every value where it is read.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "internal.h"
#include "mobase/wsnames.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

// Turns the text of a description into a list of datasets, line by line, and stops at the first
// fault with its file and line. parse starts a Parser, whose run looks at the first word of a line
// and hands over to coverage, table, grid or part; the first three read on to their "end", while
// part needs just its one line. They share toks_, the words of the current line, so next_line
// replaces what word, is, int_at and real_at see. The free functions check single values and use
// no parser state.
struct Token {
  std::string text;
  bool quoted = false;
};

class Parser {
 public:
  Parser(const std::string& text, const std::string& file) : text_(text), file_(file) {}
  Description run();

 private:
  // Reports the line last read. Checks made after a block's "end" throw with the line kept in the
  // object instead.
  [[noreturn]] void fail(const std::string& msg) const { throw Error(where(file_, line_) + msg); }
  bool next_line();
  void tokenize(const std::string& line);
  // Does not check the index; the caller must know that the word exists, where is, int_at, real_at
  // and name_at test it themselves.
  const std::string& word(size_t i) const { return toks_[i].text; }
  // A quoted word is never a keyword, which lets a value such as "end" stand in a table row. w
  // must be in lower case, since the word is lowered before the comparison.
  bool is(size_t i, const char* w) const { return i < toks_.size() && !toks_[i].quoted && lower(toks_[i].text) == w; }
  // Counts the keyword too, so "tic ID X Y" needs 4.
  void need(size_t n, const char* form) const {
    if (toks_.size() != n) fail(std::string("expected \"") + form + "\"");
  }
  int32_t int_at(size_t i, const char* what) const;
  double real_at(size_t i, const char* what, int32_t precision) const;
  // With `rule`, a dataset's name, which keeps the system's name rule (mobase's wsn_name_problem).
  std::string name_at(size_t i, const char* what, size_t max, bool rule = false) const;

  void coverage();
  void part();
  void table(Table& t, bool in_cover);
  void grid();
  void item(Table& t);
  void row(Table& t);
  std::string value(const Item& it, const Token& tok) const;
  void vertices(size_t from, std::vector<double>& xy, int32_t precision) const;
  void arc(Coverage& c, size_t from);
  void label(Coverage& c);
  void pal(Coverage& c, size_t from);

  // Both are references, so the text and the file name must outlive the Parser.
  const std::string& text_;
  const std::string& file_;
  size_t pos_ = 0;
  int line_ = 0;
  std::vector<Token> toks_;
  Description out_;
};

// Tells a line or word of numbers from a keyword by its first character alone. Whether it is a
// proper number is settled later by int_at or real_at.
bool is_number_start(const Token& t) {
  if (t.quoted || t.text.empty()) return false;
  char c = t.text[0];
  return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}

}  // namespace

std::string where(const std::string& file, int line) {
  return line > 0 ? file + ":" + std::to_string(line) + ": " : file + ": ";
}

// from_chars takes no leading plus sign, so it is skipped here. The whole text must be used up:
// "12a" fails, and so does an empty text or a lone "+".
bool read_int(const std::string& s, int64_t& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  return b != e && r.ec == std::errc() && r.ptr == e;
}

bool read_real(const std::string& s, double& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  // Keeps out words such as "inf" and "nan", which from_chars would accept; "-inf" gets past this
  // test and is caught by isfinite.
  if (b == e || !(std::isdigit(static_cast<unsigned char>(*b)) || *b == '-' || *b == '.')) return false;
  auto r = std::from_chars(b, e, v, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// Reads straight into a float rather than through a double, so the text is rounded once. A value
// beyond the float range, such as 1e39, is refused.
bool read_single(const std::string& s, float& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  if (b == e || !(std::isdigit(static_cast<unsigned char>(*b)) || *b == '-' || *b == '.')) return false;
  auto r = std::from_chars(b, e, v, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// A slash does not pass, and neither do the two directory names, so a good name is a single entry
// of its directory.
bool good_name(const std::string& s) {
  if (s.empty() || s == "." || s == "..") return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '$';
  });
}

std::string check_item_def(const std::array<int32_t, 11>& d) {
  // Of the eleven words, d[0] is the type, d[1] the storage width, d[2] the output width and d[3]
  // the decimals. The other seven are not checked.
  const int32_t t = d[0], w = d[1];
  bool ok = false;
  switch (t) {
    case 1: ok = w == 8; break;
    case 2: ok = w >= 1 && w <= 320; break;
    case 3: ok = w >= 1 && w <= 16; break;
    case 4: ok = w >= 1 && w <= 32; break;
    case 5: ok = w == 1 || w == 2 || w == 4; break;
    case 6: ok = w == 4 || w == 8; break;
    default: return "unknown item type";
  }
  if (!ok) {
    // Indexed by the type, hence the empty first entry; types outside 1 to 6 have already
    // returned.
    static const char* const widths[] = {"", "8", "1 to 320", "1 to 16", "1 to 32", "1, 2 or 4", "4 or 8"};
    return std::string("storage width must be ") + widths[t] + " for this type";
  }
  if (d[2] < 1 || d[2] > 1024) return "output width must be 1 to 1024";
  if (d[3] < -1 || d[3] > 30) return "decimals must be -1 to 30";
  return "";
}

// For types 2, 1, 3 and 4 the result keeps the spelling given, apart from trailing blanks of a
// text; types 5 and 6 are written anew from the number, so "007" becomes "7". The caller must test
// error, since a text may be returned along with one.
std::string canonical_value(const Item& it, const std::string& text, bool quoted, std::string& error) {
  const int32_t type = it.def[0], width = it.def[1];
  error.clear();
  if (type == 2) {
    // Trailing blanks go before the width is measured, so a text padded beyond the item's width
    // still fits.
    std::string s = text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (static_cast<int32_t>(s.size()) > width) error = "text longer than the item's width";
    for (char c : s)
      if (c == '\0' || c == '\n') error = "text holds a control character";
    return s;
  }
  if (quoted) {
    error = "a quoted value for a numeric or date item";
    return "";
  }
  if (type == 1 || type == 3 || type == 4) {
    // A bare "-" stands for an empty value in these three types. Types 5 and 6 have no such form,
    // and there it fails as a number.
    if (text == "-") return "";
    if (static_cast<int32_t>(text.size()) > width) {
      error = "value wider than the item";
      return "";
    }
    if (type == 1) {
      if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        error = "a date is 8 digits CCYYMMDD";
      return text;
    }
    if (type == 3) {
      int64_t v;
      if (!read_int(text, v)) error = "not an integer";
      return text;
    }
    double v;
    if (!read_real(text, v)) error = "not a number";
    return text;
  }
  if (type == 5) {
    int64_t v;
    // The negative side reaches one further, as in two's complement: a width of 1 allows -128 to
    // 127.
    const int64_t lim = width == 1 ? 127 : width == 2 ? 32767 : 2147483647;
    if (!read_int(text, v) || v > lim || v < -lim - 1) {
      error = "not an integer of " + std::to_string(width) + " bytes";
      return "";
    }
    return std::to_string(v);
  }
  if (width == 4) {
    float f;
    if (!read_single(text, f)) {
      error = "not a single-precision number";
      return "";
    }
    return num_single(f);
  }
  double d;
  if (!read_real(text, d)) {
    error = "not a number";
    return "";
  }
  return num(d);
}

namespace {

// Steps over blank and comment lines but counts them, so line_ matches the file. At the end of the
// text toks_ is left empty and false returned, which inside a block means a missing "end".
bool Parser::next_line() {
  while (pos_ < text_.size()) {
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    std::string line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_;
    // Lets files with CR LF line ends read like others.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    tokenize(line);
    if (!toks_.empty()) return true;
  }
  toks_.clear();
  return false;
}

void Parser::tokenize(const std::string& line) {
  toks_.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // A comma is just another blank: "1,,2" gives two words, not an empty one between them. An
    // empty text has to be written as "".
    if (c == ' ' || c == '\t' || c == ',') {
      ++i;
      continue;
    }
    // Reached only where a word would start, so "#" opens a comment there and not inside a word.
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (i >= line.size()) break;
          d = line[i++];
          // A backslash may stand only before a quote or another backslash. One at the very end of
          // the line leaves the text unclosed, which is reported below.
          if (d != '"' && d != '\\') fail("unknown escape \\" + std::string(1, d) + " in a quoted text");
        }
        t.text += d;
      }
      if (!closed) fail("quoted text without its closing quote");
    } else {
      // A "#" inside a word belongs to it (item names such as FNODE#).
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != '"')
        t.text += line[i++];
    }
    toks_.push_back(std::move(t));
  }
}

// Parsed as 64 bits first, so a value just outside the 32-bit range is refused and not cut down.
int32_t Parser::int_at(size_t i, const char* what) const {
  if (i >= toks_.size()) fail(std::string("missing ") + what);
  int64_t v;
  if (toks_[i].quoted || !read_int(toks_[i].text, v) || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max())
    fail(std::string(what) + " must be a 32-bit integer, not \"" + toks_[i].text + "\"");
  return static_cast<int32_t>(v);
}

double Parser::real_at(size_t i, const char* what, int32_t precision) const {
  if (i >= toks_.size()) fail(std::string("missing ") + what);
  // With precision 1 the value is rounded to a float and then widened, so the model holds what
  // single precision can store: 0.1 becomes about 0.10000000149.
  if (precision == 1) {
    float f;
    if (toks_[i].quoted || !read_single(toks_[i].text, f))
      fail(std::string(what) + " must be a single-precision number, not \"" + toks_[i].text + "\"");
    return f;
  }
  double v;
  if (toks_[i].quoted || !read_real(toks_[i].text, v))
    fail(std::string(what) + " must be a number, not \"" + toks_[i].text + "\"");
  return v;
}

std::string Parser::name_at(size_t i, const char* what, size_t max, bool rule) const {
  if (i >= toks_.size()) fail(std::string("missing ") + what + " name");
  // Runs first because it can say what is wrong with the name; the general test below then adds
  // the length limit, and refuses quoted names.
  if (rule && !toks_[i].quoted) {
    const std::string why = wsn_name_problem(toks_[i].text);
    if (!why.empty()) fail(std::string("bad ") + what + " name: " + why);
  }
  // Names are kept in lower case, so "Roads" and "roads" clash as duplicates in run.
  std::string n = lower(toks_[i].text);
  if (toks_[i].quoted || !good_name(n) || n.size() > max)
    fail(std::string("bad ") + what + " name \"" + toks_[i].text + "\" (letters, digits, _ - . $, at most " +
         std::to_string(max) + " characters)");
  return n;
}

Description Parser::run() {
  while (next_line()) {
    if (is(0, "coverage")) {
      coverage();
    } else if (is(0, "table")) {
      Dataset d;
      d.kind = Dataset::kTable;
      d.table.name = name_at(1, "table", 32, true);
      d.table.line = line_;
      if (toks_.size() > 2) fail("expected \"table NAME\"");
      table(d.table, false);
      out_.push_back(std::move(d));
    } else if (is(0, "grid")) {
      grid();
    } else if (is(0, "workspace") || is(0, "tin") || is(0, "mapcomp") || is(0, "image") || is(0, "erase") ||
               is(0, "stack")) {
      part();
    } else {
      fail("expected \"coverage\", \"table\", \"grid\", \"workspace\", \"tin\", \"mapcomp\", \"image\" or "
           "\"erase\" or \"stack\", not \"" + word(0) + "\"");
    }
    // Each branch above has appended a dataset or thrown, so out_ cannot be empty here.
    const Dataset& last = out_.back();
    if (last.kind == Dataset::kPart && (last.part.what == WorkspacePart::kConvention || last.part.what == WorkspacePart::kErase))
      continue;
    // Looks only at the datasets before the last. An earlier "erase" of the same name is no clash,
    // so "erase t" may be followed by "table t"; an earlier table t still is one, even with an
    // erase in between.
    for (size_t i = 0; i + 1 < out_.size(); ++i)
      if (out_[i].name() == last.name() && !(out_[i].kind == Dataset::kPart && out_[i].part.what == WorkspacePart::kErase))
        fail("a second dataset named \"" + last.name() + "\"");
  }
  return std::move(out_);
}

void Parser::coverage() {
  Dataset d;
  d.kind = Dataset::kCoverage;
  Coverage& c = d.cover;
  c.name = name_at(1, "coverage", 28, true);
  c.line = line_;
  c.source = file_;
  if (toks_.size() > 3) fail("expected \"coverage NAME [single|double]\"");
  if (toks_.size() == 3) {
    if (is(2, "single"))
      c.precision = 1;
    else if (is(2, "double"))
      c.precision = 2;
    else
      fail("precision must be \"single\" or \"double\"");
  }
  // Remembers which record a line of bare numbers continues. Any keyword line resets it, so
  // numbers after a tic or label are refused and not added to an older arc.
  enum { kNone, kArc, kPal, kRing } open = kNone;
  while (true) {
    if (!next_line()) fail("coverage \"" + c.name + "\" has no \"end\"");
    if (is_number_start(toks_[0])) {
      if (open == kArc)
        vertices(0, c.arcs.back().xy, c.precision);
      else if (open == kRing)
        vertices(0, c.polygons.back().rings.back().xy, c.precision);
      else if (open == kPal)
        pal(c, 0);
      else
        fail("numbers outside an arc, pal or ring");
      continue;
    }
    open = kNone;
    if (is(0, "end")) {
      need(1, "end");
      break;
    } else if (is(0, "arc")) {
      arc(c, 1);
      open = kArc;
    } else if (is(0, "label")) {
      label(c);
    } else if (is(0, "pal")) {
      Pal p;
      p.line = line_;
      p.number = int_at(1, "polygon number");
      if (!is(2, "box")) fail("expected \"pal N box XMIN YMIN XMAX YMAX\"");
      for (int k = 0; k < 4; ++k) p.box[k] = real_at(3 + k, "box value", c.precision);
      c.pals.push_back(p);
      // The seven words up to YMAX are already checked, so triples may follow on the same line,
      // and further lines of numbers add more.
      pal(c, 7);
      open = kPal;
    } else if (is(0, "polygon")) {
      Polygon p;
      p.line = line_;
      if (toks_.size() > 2) fail("expected \"polygon [N]\"");
      if (toks_.size() == 2) {
        int32_t n = int_at(1, "polygon number");
        // The polygon is not yet in the list: with none read the number must be 2, with one read
        // 3.
        if (n != static_cast<int32_t>(c.polygons.size()) + 2)
          fail("polygon numbers run 2, 3, ... in order (polygon 1 is the universe); expected " +
               std::to_string(c.polygons.size() + 2));
      }
      c.polygons.push_back(p);
    } else if (is(0, "ring") || is(0, "hole")) {
      if (c.polygons.empty()) fail("\"" + word(0) + "\" outside a polygon");
      Ring r;
      r.line = line_;
      r.hole = is(0, "hole");
      // Together these two tests fix the order in a polygon: one "ring" first, then any number of
      // "hole"s.
      if (!r.hole && !c.polygons.back().rings.empty()) fail("a polygon has one \"ring\"; further rings are \"hole\"s");
      if (r.hole && c.polygons.back().rings.empty()) fail("a polygon's first ring is its \"ring\"");
      c.polygons.back().rings.push_back(r);
      vertices(1, c.polygons.back().rings.back().xy, c.precision);
      open = kRing;
    } else if (is(0, "tic")) {
      need(4, "tic ID X Y");
      Tic t;
      t.id = int_at(1, "tic id");
      t.x = real_at(2, "x", c.precision);
      t.y = real_at(3, "y", c.precision);
      c.tics.push_back(t);
    } else if (is(0, "bnd")) {
      need(5, "bnd XMIN YMIN XMAX YMAX");
      if (c.bnd) fail("a second \"bnd\"");
      std::array<double, 4> b;
      for (int k = 0; k < 4; ++k) b[k] = real_at(1 + k, "bnd value", c.precision);
      c.bnd = b;
    } else if (is(0, "tolerance")) {
      need(3, "tolerance KIND VALUE");
      int32_t kind = int_at(1, "tolerance kind");
      if (kind < 1 || kind > 10) fail("tolerance kind must be 1 to 10");
      for (auto& t : c.tolerances)
        if (t.first == kind) fail("a second tolerance of kind " + std::to_string(kind));
      // Tolerances are read in double precision even in a single coverage.
      c.tolerances.emplace_back(kind, real_at(2, "tolerance", 2));
    } else if (is(0, "table")) {
      need(2, "table pat|aat|nat");
      Table t;
      t.line = line_;
      t.name = lower(word(1));
      if (t.name != "pat" && t.name != "aat" && t.name != "nat") fail("a coverage's tables are pat, aat and nat");
      for (auto& o : c.tables)
        if (o.name == t.name) fail("a second table " + t.name);
      table(t, true);
      c.tables.push_back(std::move(t));
    } else {
      fail("unknown statement \"" + word(0) + "\" in a coverage");
    }
  }
  // Checked only at the end, because rings, arcs and pal records may come in any order within the
  // block.
  if (!c.polygons.empty() && (!c.arcs.empty() || !c.pals.empty()))
    throw Error(where(file_, c.line) + "coverage \"" + c.name +
                "\" gives polygons as rings and also arcs or pal records; use one form");
  for (auto& p : c.polygons)
    if (p.rings.empty()) throw Error(where(file_, p.line) + "polygon without a ring");
  // Arc numbers must match their places in the list, so the arc numbered n is c.arcs[n - 1].
  for (size_t i = 0; i < c.arcs.size(); ++i)
    if (c.arcs[i].number != static_cast<int32_t>(i + 1))
      throw Error(where(file_, c.arcs[i].line) + "arcs are numbered 1, 2, ... in order; expected " +
                  std::to_string(i + 1));
  out_.push_back(std::move(d));
}

void Parser::vertices(size_t from, std::vector<double>& xy, int32_t precision) const {
  // Pairs may not be split across lines: each line must hold whole x y pairs. The caller must
  // ensure that from is not beyond the word count, as the subtraction is unsigned.
  if ((toks_.size() - from) % 2 != 0) fail("vertices come in x y pairs");
  for (size_t i = from; i < toks_.size(); ++i) xy.push_back(real_at(i, "coordinate", precision));
}

void Parser::arc(Coverage& c, size_t from) {
  Arc a;
  a.line = line_;
  a.number = int_at(from, "arc number");
  // The id is the arc's number unless an "id" field replaces it.
  a.id = a.number;
  size_t i = from + 1;
  // Fields come in any order, each a key and an integer, until a word starts like a number. In
  // "arc 1 from 1 to 2 0 0 5 0" the vertices start at word 6.
  while (i < toks_.size() && !is_number_start(toks_[i])) {
    std::string key = lower(word(i));
    // Maps the key to the member it sets, so one int_at call serves all six; an unknown key gives
    // null and is reported.
    int32_t* field = key == "id"         ? &a.id
                     : key == "from"     ? &a.from
                     : key == "to"       ? &a.to
                     : key == "left"     ? &a.left
                     : key == "right"    ? &a.right
                     : key == "reserved" ? &a.reserved
                                         : nullptr;
    if (!field) fail("unknown arc field \"" + word(i) + "\" (id, from, to, left, right, reserved)");
    *field = int_at(i + 1, key.c_str());
    i += 2;
  }
  c.arcs.push_back(a);
  vertices(i, c.arcs.back().xy, c.precision);
}

void Parser::label(Coverage& c) {
  Label l;
  l.line = line_;
  l.number = int_at(1, "label number");
  l.id = l.number;
  size_t i = 2;
  bool at = false;
  // The clauses may come in any order, and only "at" is required. A clause given twice keeps its
  // last values.
  while (i < toks_.size()) {
    if (is(i, "id")) {
      l.id = int_at(i + 1, "label id");
      i += 2;
    } else if (is(i, "at")) {
      l.r[0] = real_at(i + 1, "x", c.precision);
      l.r[1] = real_at(i + 2, "y", c.precision);
      at = true;
      i += 3;
    } else if (is(i, "values")) {
      l.r[2] = real_at(i + 1, "value", c.precision);
      l.r[3] = real_at(i + 2, "value", c.precision);
      i += 3;
    } else {
      fail("expected \"label N [id I] at X Y [values V1 V2]\"");
    }
  }
  if (!at) fail("label without \"at X Y\"");
  c.labels.push_back(l);
}

// Adds to the last pal record, so coverage must have pushed one before the call.
void Parser::pal(Coverage& c, size_t from) {
  if ((toks_.size() - from) % 3 != 0) fail("pal entries come in triples: arc node polygon");
  for (size_t i = from; i < toks_.size(); i += 3) {
    PalEntry e;
    e.arc = int_at(i, "arc");
    e.node = int_at(i + 1, "node");
    e.poly = int_at(i + 2, "polygon");
    c.pals.back().entries.push_back(e);
  }
}

void Parser::item(Table& t) {
  // Five words up to the type, one more with decimals, and eight more for "extra" and its seven
  // words: 5, 6, 13 or 14.
  if (toks_.size() != 5 && toks_.size() != 6 && toks_.size() != 13 && toks_.size() != 14)
    fail("expected \"item NAME WIDTH OUTPUT TYPE [DECIMALS] [extra W5 .. W11]\"");
  Item it;
  it.line = line_;
  it.name = upper(word(1));
  if (toks_[1].quoted || it.name.empty() || it.name.size() > 16 ||
      !std::all_of(it.name.begin(), it.name.end(), [](char ch) { return ch > 32 && ch < 127; }))
    fail("bad item name \"" + word(1) + "\" (1 to 16 printable characters, no blanks)");
  for (auto& o : t.items)
    if (o.name == it.name) fail("a second item " + it.name);
  // Defaults for the words that a line may leave out: the decimals at index 3 and the "extra"
  // words at 4 to 10.
  it.def = {0, 0, 0, 0, 4, 0, -1, -1, -1, -1, 0};
  it.def[1] = int_at(2, "storage width");
  it.def[2] = int_at(3, "output width");
  static const std::string kTypes = "DCINBF";
  std::string ty = upper(word(4));
  if (ty.size() != 1 || kTypes.find(ty[0]) == std::string::npos)
    fail("item type must be one of D C I N B F, not \"" + word(4) + "\"");
  // The letter's place in kTypes plus 1 is the type number, so the order of that string matters: D
  // is 1, C is 2 and F is 6.
  it.def[0] = static_cast<int32_t>(kTypes.find(ty[0])) + 1;
  size_t i = 5;
  // Moves i past the decimals, so "extra" is looked for at word 6 when they are given and at word
  // 5 otherwise.
  if (toks_.size() == 6 || toks_.size() == 14) it.def[3] = int_at(i++, "decimals");
  if (i < toks_.size()) {
    if (!is(i, "extra")) fail("expected \"extra\" and seven words");
    for (int k = 0; k < 7; ++k) it.def[4 + k] = int_at(i + 1 + k, "extra word");
  }
  std::string bad = check_item_def(it.def);
  if (!bad.empty()) fail("item " + it.name + ": " + bad);
  t.items.push_back(it);
}

void Parser::row(Table& t) {
  // Values are matched to items by position, so one cannot be left out; an empty one is written as
  // "" or, for types 1, 3 and 4, as "-".
  if (toks_.size() != t.items.size())
    fail("a row of table " + t.name + " has " + std::to_string(toks_.size()) + " values for " +
         std::to_string(t.items.size()) + " items");
  std::vector<std::string> r;
  for (size_t i = 0; i < toks_.size(); ++i) {
    std::string error;
    r.push_back(canonical_value(t.items[i], toks_[i].text, toks_[i].quoted, error));
    if (!error.empty()) fail("item " + t.items[i].name + ": " + error + " (\"" + toks_[i].text + "\")");
  }
  t.rows.push_back(std::move(r));
  // Kept in step with t.rows: row_lines[k] is the source line of rows[k].
  t.row_lines.push_back(line_);
}

void Parser::table(Table& t, bool in_cover) {
  bool rows = false;
  while (true) {
    if (!next_line()) fail("table \"" + t.name + "\" has no \"end\"");
    // Tested before the rows, so the bare word ends the table even where a row could stand. A row
    // of one item with that text has to quote it.
    if (is(0, "end") && toks_.size() == 1) break;
    // Once "rows" is read each line up to "end" is a row, so items and the other statements have
    // to come before it.
    if (rows) {
      row(t);
    } else if (is(0, "item")) {
      item(t);
    } else if (is(0, "rows")) {
      need(1, "rows");
      if (t.items.empty()) fail("table " + t.name + " has no items");
      rows = true;
    } else if (!in_cover && is(0, "files")) {
      if (toks_.size() < 2) fail("expected \"files EXT ...\"");
      static const char* const kExts[] = {"nit", "his", "sav", "acc", "src", "obj", "scr",
                                          "idx", "set", "lim", "syr", "szc", "ndx"};
      for (size_t i = 1; i < toks_.size(); ++i) {
        std::string e = lower(word(i));
        if (std::find_if(std::begin(kExts), std::end(kExts), [&e](const char* k) { return e == k; }) == std::end(kExts))
          fail("\"" + word(i) + "\" is not the extension of a table file (nit his sav acc src obj scr idx set lim syr szc ndx)");
        t.files.push_back(e);
      }
    } else if (!in_cover && is(0, "parts")) {
      if (toks_.size() != 2 && !(toks_.size() == 3 && is(2, "long"))) fail("expected \"parts K [long]\"");
      t.parts = int_at(1, "index part count");
      if (t.parts < 1 || t.parts > 999) fail("index part count must be 1 to 999");
      t.long_parts = toks_.size() == 3;
    } else if (!in_cover && is(0, "external")) {
      need(2, "external PATH");
      // The path keeps its case, unlike names and file extensions.
      t.external = word(1);
      if (t.external.empty() || t.external.size() > 128) fail("an external data path of 1 to 128 characters");
    } else {
      fail(std::string("expected \"item\", \"rows\"") + (in_cover ? "" : ", \"files\", \"parts\", \"external\"") +
           " or \"end\" in a " + (in_cover ? "coverage's " : "") + "table, not \"" + word(0) + "\"");
    }
  }
  // Catches a table closed before its first item. A table with items but no rows is accepted.
  if (t.items.empty()) throw Error(where(file_, t.line) + "table " + t.name + " has no items");
}

void Parser::part() {
  Dataset d;
  d.kind = Dataset::kPart;
  WorkspacePart& p = d.part;
  p.line = line_;
  if (is(0, "workspace")) {
    need(2, "workspace new|pre70");
    if (is(1, "pre70"))
      p.pre70 = true;
    else if (!is(1, "new"))
      fail("the file-name convention is \"new\" or \"pre70\"");
    // Since this line is appended to out_ like a dataset, a second "workspace" is refused here as
    // well.
    if (!out_.empty()) fail("\"workspace\" comes before every dataset");
  } else if (is(0, "tin")) {
    p.what = WorkspacePart::kTin;
    p.name = name_at(1, "tin", 128);
    if (toks_.size() == 3 && word(2) == "6.0")
      p.tin60 = true;
    else
      need(2, "tin NAME [6.0]");
  } else if (is(0, "mapcomp")) {
    p.what = WorkspacePart::kMapComp;
    need(2, "mapcomp NAME");
    p.name = name_at(1, "map composition", 128);
  } else if (is(0, "image")) {
    p.what = WorkspacePart::kImage;
    if (toks_.size() != 2 && !(toks_.size() == 9 && is(2, "world"))) fail("expected \"image NAME [world A D B E C F]\"");
    p.name = name_at(1, "image", 128);
    const std::string n = lower(p.name);
    // Asks for at least one character before the extension; the length test also keeps size() - 4
    // from wrapping around.
    if (n.size() < 5 || (n.compare(n.size() - 4, 4, ".tif") != 0 && n.compare(n.size() - 4, 4, ".bmp") != 0))
      fail("an image name ends in \".tif\" or \".bmp\"");
    if (toks_.size() == 9) {
      std::array<double, 6> w{};
      // The six numbers are words 3 to 8, stored in the order written: A D B E C F.
      for (size_t i = 0; i < 6; ++i) w[i] = real_at(3 + i, "world file number", 2);
      p.world = w;
    }
  } else if (is(0, "stack")) {
    p.what = WorkspacePart::kStack;
    if (toks_.size() < 2) fail("expected \"stack NAME [LAYER ...]\"");
    p.name = name_at(1, "stack", 128);
    // The order of the layers is kept, and a stack without any is accepted. Whether the grids
    // exist is not looked at here.
    for (size_t i = 2; i < toks_.size(); ++i) p.layers.push_back(name_at(i, "layer grid", 128));
  } else {
    p.what = WorkspacePart::kErase;
    need(2, "erase TABLE");
    p.name = name_at(1, "table", 32, true);
  }
  out_.push_back(std::move(d));
}

void Parser::grid() {
  Dataset d;
  d.kind = Dataset::kGrid;
  Grid& g = d.grid;
  g.line = line_;
  g.name = name_at(1, "grid", 128, true);
  need(3, "grid NAME int|float");
  if (is(2, "int"))
    g.type = 1;
  else if (is(2, "float"))
    g.type = 2;
  else
    fail("grid type must be \"int\" or \"float\"");
  bool origin = false, cell = false, rows = false;
  // The word for a cell without a value, unless "nodata" names another.
  std::string marker = "*";
  while (true) {
    if (!next_line()) fail("grid \"" + g.name + "\" has no \"end\"");
    if (is(0, "end") && toks_.size() == 1) break;
    if (rows) {
      std::vector<std::optional<double>> r;
      for (size_t i = 0; i < toks_.size(); ++i) {
        // Compared as text and before the word is read as a number, so a marker may look like one:
        // with "nodata -9999" the cell -9999 has no value, while -9999.0 in a float grid is an
        // ordinary number.
        if (!toks_[i].quoted && toks_[i].text == marker) {
          r.emplace_back();
        } else if (g.type == 1) {
          r.emplace_back(int_at(i, "cell value"));
        } else {
          // Cells of a float grid are rounded to single precision, while origin and cell size are
          // read as doubles.
          r.emplace_back(real_at(i, "cell value", 1));
        }
      }
      // The first row sets the number of columns for all that follow.
      if (!g.rows.empty() && r.size() != g.rows[0].size())
        fail("a row of " + std::to_string(r.size()) + " cells in a grid of " + std::to_string(g.rows[0].size()) +
             " columns");
      g.rows.push_back(std::move(r));
    } else if (is(0, "origin")) {
      need(3, "origin X Y");
      g.x0 = real_at(1, "x", 2);
      g.y0 = real_at(2, "y", 2);
      origin = true;
    } else if (is(0, "cell")) {
      if (toks_.size() != 2 && toks_.size() != 3) fail("expected \"cell WIDTH [HEIGHT]\"");
      g.width = real_at(1, "cell width", 2);
      // One number makes square cells; the fixture grid ig gives two, for cells 10 wide and 20
      // high.
      g.height = toks_.size() == 3 ? real_at(2, "cell height", 2) : g.width;
      if (!(g.width > 0) || !(g.height > 0)) fail("cell sizes must be positive");
      cell = true;
    } else if (is(0, "nodata")) {
      need(2, "nodata MARKER");
      marker = word(1);
    } else if (is(0, "rows")) {
      need(1, "rows");
      // Rows cannot be read before the grid has its place and cell size; "nodata" is optional, but
      // has to stand before "rows" to take effect.
      if (!origin || !cell) fail("\"origin\" and \"cell\" come before \"rows\"");
      rows = true;
    } else {
      fail("expected \"origin\", \"cell\", \"nodata\", \"rows\" or \"end\" in a grid, not \"" + word(0) + "\"");
    }
  }
  if (g.rows.empty() || g.rows[0].empty()) throw Error(where(file_, g.line) + "grid " + g.name + " has no cells");
  out_.push_back(std::move(d));
}

}  // namespace

Description parse(const std::string& text, const std::string& file) {
  // A binary file given by mistake is named as such at once, without a line number, instead of
  // failing on some odd word.
  if (text.find('\0') != std::string::npos) throw Error(file + ": not a text file (NUL byte)");
  Parser p(text, file);
  return p.run();
}

}  // namespace zemfix

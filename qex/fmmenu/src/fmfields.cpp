// The field definitions of form menu files: the words of each kind's definition line into the
// field's items. Option words: a word in quotes is never an option, and a word that abbreviates
// more than one option of its kind is none (it is then read as what follows the options).
#include <cmath>
#include <string>
#include <vector>

#include "fmwords.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"

namespace qex {

namespace {

struct DefError {
  int32_t code;
};

// Queues the values in argument order for the message text, then throws; define_field catches the
// error and hands back its code.
template <typename... V>
[[noreturn]] void fail(int32_t code, const V&... values) {
  auto queue = [](const auto& v) {
    if constexpr (std::is_integral_v<std::decay_t<decltype(v)>>) {
      MESINT(static_cast<int32_t>(v));
    } else {
      const std::string t(v);
      MESCHR(Fstr(t), static_cast<int32_t>(t.size()), 0);
    }
  };
  (queue(values), ...);
  throw DefError{code};
}

int32_t make(const std::string& text) { return strmak(Fstr(text), static_cast<int32_t>(text.size())); }
int32_t empty_string() {
  int32_t h = 0;
  strnew(h);
  return h;
}

bool integer(const std::string& word, int32_t& value) {
  int32_t st = 0;
  std::string w = word;
  DECINT(Fstr(w), static_cast<int32_t>(w.size()), value, st);
  return st == 0 && !w.empty();
}
bool real(const std::string& word, double& value) {
  int32_t st = 0;
  std::string w = word;
  DECSTR(Fstr(w), static_cast<int32_t>(w.size()), value, st);
  return st == 0 && !w.empty();
}
// The type picks the decoder, so an INTEGER bound must pass DECINT even though both kinds are
// returned as double.
bool number(int32_t type, const std::string& word, double& value) {
  if (type == kTypeInteger) {
    int32_t i = 0;
    if (!integer(word, i)) return false;
    value = i;
    return true;
  }
  return real(word, value);
}

std::string name32(const std::string& word) { return upper(unquoted(word)).substr(0, kFormNameWidth); }

// The text from word i to the end of the line, as written.
std::string rest(const std::vector<FormWord>& w, size_t i, std::string_view line) {
  // Columns count from 1, hence the from - 1. Spacing between the words is kept because the text
  // is cut from the line rather than joined from the words. Word i must exist.
  const int32_t from = w[i].column, to = w.back().column + static_cast<int32_t>(w.back().text.size());
  return std::string(line.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from)));
}

// Reads one definition line into f. Word 0 is the field marker and word 1 the kind, so each parser
// starts at word 2; w and f are references and must outlive the object.
struct Definition {
  const std::vector<FormWord>& w;
  FormField& f;
  int32_t line;
  std::string_view text;  // the line as written

  const std::string& word(size_t i) const { return w[i].text; }
  // The value word of the option at i.
  const std::string& value(size_t i) const {
    // An option that ends the line has no value word, which is refused here before the index can
    // run past the end.
    if (i + 1 >= w.size()) fail(9006, line);
    return w[i + 1].text;
  }
  void next_field(size_t i) {
    const std::string v = unquoted(value(i));
    // At least two characters are needed: %NAME stores NAME, while a lone % is refused.
    if (v.size() < 2 || v[0] != '%') fail(9028, line);
    f.next = upper(std::string_view(v).substr(1)).substr(0, kFormNameWidth);
  }
  void text_option(size_t i, int32_t flag, int32_t FormField::*slot) {
    const std::string v = unquoted(value(i));
    if (flag != 0) FLDFLG(flag, f.flags);
    // A repeated option replaces the earlier text, whose handle is released first. ERROR passes
    // flag 0 and so sets no flag bit.
    if (f.*slot != 0) strrel(f.*slot);
    f.*slot = make(v);
  }
  void rows(size_t i) {
    int32_t n = 0;
    if (!integer(value(i), n) || n < 1) fail(9026, value(i), line);
    f.rows = n;
  }
  void width(size_t i) {
    int32_t n = 0;
    if (i >= w.size() || !integer(w[i].text, n)) fail(9005, line);
    f.width = n;
  }
  void label(size_t i) {
    const std::string& l = word(i);
    const std::string text = l[0] == '\'' ? quoted_label(l) : l;
    f.width = static_cast<int32_t>(text.size());
    f.value = make(text);
  }
  void icon(size_t i) {
    Ftext<kMenuIconWidth> found;
    SRCFND(found, Fstr(unquoted(value(i))), 5);
    // The text stored is what SRCFND returned, not the word as written; blank means nothing was
    // found.
    if (found.f().blank()) fail(9039, unquoted(value(i)), line);
    if (f.icon != 0) strrel(f.icon);
    f.icon = make(found.str());
  }
  static constexpr int32_t kMenuIconWidth = 1024;

  void display();
  void input();
  void button(bool set);
  void slider();
  void choice();
  void checkbox();
};

void Definition::display() {
  f.kind = kFieldDisplay;
  f.var = name32(word(2));
  width(3);
  f.value = empty_string();
  // Four words mean a plain value, five VALUE or ICON, six SYMBOL with its source, and eight the
  // same with ROWS and a count. Seven cannot be right, as ROWS would lack its number.
  if (w.size() == 4) return;
  const int32_t which = lookup(word(4), {"VALUE", "ICON", "SYMBOL"});
  if (which == 0) fail(9043, line);
  if (which == 1 || which == 2) {
    if (w.size() != 5) fail(9003, line);
    if (which == 2) {
      FLDFLG(kFlagIcon, f.flags);
      f.icon = empty_string();
    }
    return;
  }
  if (w.size() == 5) fail(9046, line);
  if (w.size() != 6 && w.size() != 8) fail(9003, line);
  f.source = make(word(5));
  FLDFLG(kFlagSymbol, f.flags);
  // The non-zero type is what terminal() tests to turn the field back into a plain value for
  // display class 1.
  f.type = 2;
  f.built = make(" ");
  f.stamp = 0;
  if (w.size() == 8) {
    if (lookup(word(6), {"ROWS"}) != 1) fail(9050, line);
    int32_t n = 0;
    if (!integer(word(7), n) || n < 1) fail(9026, word(7), line);
    f.rows = n;
  }
}

void Definition::input() {
  // -VAR is not among the options and would stop the option loop, so the line is searched for it
  // first. If it occurs twice, the last one counts.
  for (size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i].text == "-VAR" || w[i].text == "-var") f.var2 = name32(w[i + 1].text);
  f.kind = kFieldInput;
  f.var = name32(word(2));
  width(3);
  f.value = empty_string();
  f.rows = 0;
  // -1 means the option was not given, 0 means NO and 1 means YES.
  int32_t typein = -1, scroll = -1, rows_given = 0;
  bool range = false;
  std::string low, high;
  size_t i = 4;
  static const std::vector<const char*> kOptions = {"REQUIRED", "INITIAL", "QUERY", "HELP",   "RETURN", "KEEP",
                                                    "NEXT",     "SIZE",    "*",     "#",      "RANGE",  "TYPEIN",
                                                    "SCROLL",   "ERROR",   "NOECHO", "ROWS"};
  for (; i < w.size(); ++i) {
    const int32_t o = lookup(word(i), kOptions);
    if (o == 0) break;
    switch (o) {
      case 1: FLDFLG(kFlagRequired, f.flags); break;
      // The post-increment passes the option's own index and leaves i on its value; the loop's
      // increment then moves past it.
      case 2: text_option(i++, kFlagInitial, &FormField::initial); break;
      case 3: text_option(i++, kFlagQuery, &FormField::query); break;
      case 4: text_option(i++, kFlagHelp, &FormField::help); break;
      case 5: text_option(i++, kFlagReturn, &FormField::ret); break;
      case 6: FLDFLG(kFlagKeep, f.flags); break;
      case 7: next_field(i++); break;
      case 8: {
        int32_t n = 0;
        if (!integer(value(i), n)) fail(9010, line);
        f.size = n;
        ++i;
        break;
      }
      case 9: FLDFLG(kFlagStar, f.flags); break;
      case 10: FLDFLG(kFlagHash, f.flags); break;
      case 11:
        // The bounds stay as words for now, because how to decode them depends on the value type,
        // which comes after the options.
        low = value(i);
        high = value(i + 1);
        range = true;
        i += 2;
        break;
      case 12:
      case 13: {
        const int32_t yn = lookup(value(i), {"YES", "NO"});
        if (yn == 0) fail(o == 12 ? 9024 : 9025, line);
        (o == 12 ? typein : scroll) = yn == 1 ? 1 : 0;
        ++i;
        break;
      }
      case 14: text_option(i++, 0, &FormField::error); break;
      case 15: FLDFLG(kFlagNoEcho, f.flags); break;
      case 16: {
        int32_t n = 0;
        if (!integer(value(i), n) || n < 1) fail(9026, value(i), line);
        rows_given = n;
        ++i;
        break;
      }
    }
  }
  if (i >= w.size()) fail(9006, line);
  std::string type = word(i);
  // A mark joined to the type works like the separate option: *INTEGER and * INTEGER set the same
  // flag.
  if (type[0] == '*' || type[0] == '#') {
    FLDFLG(type[0] == '*' ? kFlagStar : kFlagHash, f.flags);
    type = type.substr(1);
    if (type.empty()) fail(9007, line);
  }
  int32_t t = lookup(type, {"INTEGER", "REAL", "DATE", "CHARACTER", "LOGICAL", "XY"});
  if (t == 0) {
    const int32_t l = lookup(type, {"CHOICE", "ITEM", "UNIQUE", "COVERAGE", "TIN", "FILE", "LIBRARY", "SYMBOL",
                                    "GRID", "STACK", "IMAGE", "DATABASE", "DEFLAYERS", "DATALAYER", "LAYERCOLS"});
    if (l == 0) fail(9007, line);
    // List types are stored negative, in the order value_type_name uses: COVERAGE is fourth and
    // becomes -4. The sign then tells typed values from lists.
    t = -l;
  }
  f.type = t;
  if (t > 0 && scroll == 1) fail(9008, line);
  if (t > 0 && i + 1 < w.size()) fail(9004, line);
  // For a list type the remaining words, spacing included, are its source; for a typed value,
  // extra words were refused just above.
  if (t < 0 && i + 1 < w.size()) f.source = make(rest(w, i + 1, text));
  if (range) {
    if (t != kTypeInteger && t != kTypeReal) fail(9029, value_type_name(t), line);
    if (!number(t, low, f.low)) fail(9030, low, line);
    if (!number(t, high, f.high)) fail(9031, high, line);
    // Bounds may come in either order: RANGE 10 1 is stored as low 1 and high 10.
    if (f.high < f.low) std::swap(f.low, f.high);
    FLDFLG(kFlagRange, f.flags);
  }
  if (typein == 1) FLDFLG(kFlagTypein, f.flags);
  if (scroll == 1) {
    FLDFLG(kFlagScroll, f.flags);
    if (f.source != 0 && strview(f.source).find('%') != std::string_view::npos) FLDFLG(kFlagSourceVar, f.flags);
    f.built = make(" ");
    f.stamp = 0;
  }
  // Without SCROLL YES the input is typed, even after TYPEIN NO, so it is left with one way in.
  if (typein != 1 && scroll != 1) FLDFLG(kFlagTypein, f.flags);
  // ROWS counts only for a scrolled input, where 5 is the default; otherwise the field is one row
  // high.
  f.rows = scroll == 1 ? (rows_given > 0 ? rows_given : 5) : 1;
  if (f.flags == -99) f.flags = 0;
}

void Definition::button(bool set) {
  f.kind = set ? kFieldSetButton : kFieldButton;
  if (!set && w.size() <= 3) fail(9006, line);
  static const std::vector<const char*> kButton = {"KEEP", "CANCEL", "RETURN", "HELP", "NEXT", "ICON", "QUERY", "ROWS", "INITIAL"};
  static const std::vector<const char*> kSet = {"HELP", "NEXT", "ICON", "QUERY", "ROWS"};
  size_t i = 2;
  for (; i < w.size(); ++i) {
    int32_t o = lookup(word(i), set ? kSet : kButton);
    // Set-button options are renumbered to the button codes so that one switch serves both: HELP
    // is 1 in kSet and becomes 4.
    if (set && o != 0) o = std::vector<int32_t>{4, 5, 6, 7, 8}[static_cast<size_t>(o - 1)];
    if (o == 0 || o == 9) break;  // INITIAL is a label here
    switch (o) {
      case 1: FLDFLG(kFlagKeep, f.flags); break;
      case 2: FLDFLG(kFlagCancel, f.flags); break;
      case 3: FLDFLG(kFlagReturn, f.flags); break;
      case 4: text_option(i++, kFlagHelp, &FormField::help); break;
      case 5: next_field(i++); break;
      case 6: icon(i++); break;
      case 7: text_option(i++, kFlagQuery, &FormField::query); break;
      case 8: rows(i++); break;
    }
  }
  // A button needs a label and at least one word after it; a set-button also needs its variable
  // between them.
  if (i + (set ? 2 : 1) >= w.size()) fail(9006, line);
  label(i);
  if (set) f.var = name32(word(++i));
  // What follows is kept as written in initial, the slot terminal_choice also fills with a
  // choice's value.
  f.initial = make(rest(w, i + 1, text));
  if (f.flags == -99) f.flags = 0;
}

void Definition::slider() {
  f.kind = kFieldSlider;
  f.var = name32(word(2));
  f.value = empty_string();
  f.flags = 0;
  // Typing is on by default; only TYPEIN NO clears it.
  FLDFLG(kFlagTypein, f.flags);
  width(3);
  std::string step;
  bool has_step = false;
  size_t i = 4;
  static const std::vector<const char*> kOptions = {"HELP", "KEEP", "NEXT", "QUERY", "INITIAL", "RETURN", "STEP", "TYPEIN"};
  for (; i < w.size(); ++i) {
    const int32_t o = lookup(word(i), kOptions);
    if (o == 0) break;
    switch (o) {
      case 1: text_option(i++, kFlagHelp, &FormField::help); break;
      case 2: FLDFLG(kFlagKeep, f.flags); break;
      case 3: next_field(i++); break;
      case 4: text_option(i++, kFlagQuery, &FormField::query); break;
      case 5: text_option(i++, kFlagInitial, &FormField::initial); break;
      case 6: text_option(i++, kFlagReturn, &FormField::ret); break;
      case 7:
        step = value(i++);
        has_step = true;
        break;
      case 8: {
        const int32_t yn = lookup(value(i), {"YES", "NO"});
        if (yn == 0) fail(9024, line);
        if (yn == 1) FLDFLG(kFlagTypein, f.flags);
        else f.flags &= ~(1 << (kFlagTypein - 1));
        ++i;
        break;
      }
    }
  }
  if (i >= w.size()) fail(9006, line);
  const int32_t t = lookup(word(i), {"INTEGER", "REAL"});
  if (t == 0) fail(9007, line);
  f.type = t;
  // Exactly two bounds must follow the type: fewer give 9006, more give 9033.
  if (i + 2 >= w.size()) fail(9006, line);
  if (i + 3 < w.size()) fail(9033, line);
  const std::string& low = word(i + 1);
  const std::string& high = word(i + 2);
  FLDFLG(kFlagRange, f.flags);
  if (!number(t, low, f.low)) fail(9030, low, line);
  if (!number(t, high, f.high)) fail(9031, high, line);
  if (f.high < f.low) std::swap(f.low, f.high);
  f.step = 1;
  f.choices = 0;
  if (has_step) {
    FLDFLG(kFlagStep, f.flags);
    if (!number(t, step, f.step)) fail(9032, step, line);
    if (t == kTypeReal) {
      Ftext<32> out;
      int32_t n = 0;
      CHRDBL(f.step, out, n);
      const std::string s(out.c, static_cast<size_t>(n));
      const size_t dot = s.find('.');
      // For a slider, choices holds the number of decimals in the step: 0.25 written as four
      // characters with the dot at index 1 gives 4 - 1 - 1 = 2.
      f.choices = dot == std::string::npos ? 0 : static_cast<int32_t>(s.size() - dot - 1);
    }
  }
  // Without INITIAL the value starts as the low bound, taken after any swap.
  if (!FLDQFL(kFlagInitial, f.flags)) {
    Ftext<64> out;
    int32_t n = 0;
    CHRNUM(f.low, t == kTypeInteger ? 0 : valmesC(1), out, n);
    strput(f.value, out, n);
  }
  // The width must hold both bounds as written plus 9 columns: 0 and 100 need at least 1 + 3 + 9 =
  // 13.
  if (f.width < static_cast<int32_t>(low.size() + high.size()) + 9) fail(9035, f.name, line);
}

void Definition::choice() {
  FormCommon& form_ = form();
  f.kind = kFieldChoice;
  f.var = name32(word(2));
  f.flags = 0;
  bool pairs = true;
  size_t i = 3;
  static const std::vector<const char*> kOptions = {"KEEP", "RETURN", "HELP", "NEXT", "INITIAL", "QUERY", "SINGLE", "PAIRS"};
  for (; i < w.size(); ++i) {
    const int32_t o = lookup(word(i), kOptions);
    if (o == 0) break;
    switch (o) {
      case 1: FLDFLG(kFlagKeep, f.flags); break;
      case 2: text_option(i++, kFlagReturn, &FormField::ret); break;
      case 3: text_option(i++, kFlagHelp, &FormField::help); break;
      case 4: next_field(i++); break;
      case 5: text_option(i++, kFlagInitial, &FormField::initial); break;
      case 6: text_option(i++, kFlagQuery, &FormField::query); break;
      case 7: pairs = false; break;
      case 8: pairs = true; break;
    }
  }
  const int32_t words = static_cast<int32_t>(w.size() - i);
  // Options that run to the end of the line leave no choice: the line ends too early.
  if (words == 0 || (pairs && words == 1)) fail(9006, line);
  if (pairs && words % 2 != 0) fail(9036, line);
  const int32_t n = pairs ? words / 2 : words;
  // Checked before any label is made, so a line that does not fit adds nothing to the choice
  // table.
  if (form_.nchoice + n > kFormChoices) fail(9037, kFormChoices, line);
  f.first_choice = form_.nchoice + 1;
  f.choices = n;
  // Starting at -1 cancels the gap counted after the last label: lengths 3 and 4 give -1 + 4 + 5 =
  // 8.
  f.width = -1;
  for (int32_t c = 0; c < n; ++c) {
    const std::string& l = word(i + static_cast<size_t>(pairs ? 2 * c : c));
    const std::string label = l[0] == '\'' ? quoted_label(l) : l;
    FormChoice& ch = form_.choice[static_cast<size_t>(form_.nchoice + 1 + c)];
    ch.label = make(label);
    ch.length = static_cast<int32_t>(label.size());
    // With SINGLE, the label doubles as the value.
    ch.value = make(pairs ? unquoted(word(i + static_cast<size_t>(2 * c + 1))) : label);
    f.width += ch.length + 1;
  }
  form_.nchoice += n;
}

void Definition::checkbox() {
  f.kind = kFieldCheckbox;
  f.var = name32(word(2));
  f.width = 3;
  f.value = empty_string();
  f.flags = 0;
  static const std::vector<const char*> kOptions = {"KEEP", "RETURN", "HELP", "NEXT", "INITIAL", "QUERY"};
  // Nothing may follow a checkbox's options, so an unknown word is an error here and not the end
  // of the option list.
  for (size_t i = 3; i < w.size(); ++i) {
    const int32_t o = lookup(word(i), kOptions);
    switch (o) {
      case 0: fail(9047, word(i), line);
      case 1: FLDFLG(kFlagKeep, f.flags); break;
      case 2: text_option(i++, kFlagReturn, &FormField::ret); break;
      case 3: text_option(i++, kFlagHelp, &FormField::help); break;
      case 4: next_field(i++); break;
      case 5: {
        const std::string v = upper(unquoted(value(i)));
        if (v != ".TRUE." && v != ".FALSE.") fail(9048, value(i), line);
        FLDFLG(kFlagInitial, f.flags);
        f.initial = make(v);
        ++i;
        break;
      }
      case 6: text_option(i++, kFlagQuery, &FormField::query); break;
    }
  }
}

}  // namespace

// The values of a failed definition are already queued when the code comes back, so the caller
// must report it without queueing them again. Strings made before the failure stay in f.
int32_t define_field(int32_t kind, const std::vector<FormWord>& words, FormField& f, std::string_view text,
                     int32_t line) {
  Definition d{words, f, line, text};
  f.flags = 0;
  try {
    switch (kind) {
      case kFieldDisplay: d.display(); break;
      case kFieldInput: d.input(); break;
      case kFieldButton: d.button(false); break;
      case kFieldSetButton: d.button(true); break;
      case kFieldSlider: d.slider(); break;
      case kFieldChoice: d.choice(); break;
      case kFieldCheckbox: d.checkbox(); break;
      default: return 9011;
    }
  } catch (const DefError& e) {
    return e.code;
  }
  return 0;
}

}  // namespace qex

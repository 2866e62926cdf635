// Field values: initialising them before a form starts, snapping slider numbers, validating a
// text for a field and substituting %variable% references in a choice-source text.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "mobase/chr.h"
#include "mobase/dte.h"
#include "mobase/edit.h"
#include "mobase/mes.h"
#include "qex/fmmenu.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace qex {

namespace {

// Fills, checks and rewrites the texts that form fields hold, working on the shared form common
// and on string pool handles. FLDINI gives fields their starting values and passes each through
// FLDVLD, which checks a text against the field's kind and type and may rewrite it in a standard
// form. For a field whose type is negative, FLDVLD first calls FLDSUB to replace %variable%
// references in the source text with current values. FLDSNP brings a slider number onto its step
// grid and supplies the fallback when a slider text fails the check.
constexpr int32_t kValueWidth = 4096;

FormField& row(int32_t i) { return form().field[static_cast<size_t>(i)]; }

// Flags of -99 mean that none are set. The test must come first, because -99 read as a bit pattern
// has many bits on.
bool flag(const FormField& f, int32_t bit) { return f.flags != -99 && FLDQFL(bit, f.flags) != 0; }

std::string upper_text(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// A non-empty beginning of one of the words (at most the word's length).
bool begins(const std::string& text, std::string_view word) {
  return !text.empty() && text.size() <= word.size() && word.substr(0, text.size()) == text;
}

// Accepts any beginning of the six words in either case and rewrites it as .TRUE. or .FALSE.; "y"
// and "ok" give .TRUE., "n" gives .FALSE. A lone "." matches .TRUE. first, and "T" fails because
// the dot is part of the word.
int32_t logical(std::string& text) {
  if (text.size() > 20) return -1;
  const std::string u = upper_text(text);
  for (const char* w : {"YES", ".TRUE.", "OKAY"})
    if (begins(u, w)) return text = ".TRUE.", 0;
  for (const char* w : {"NO", ".FALSE.", "QUIT"})
    if (begins(u, w)) return text = ".FALSE.", 0;
  return -1;
}

int32_t number(const std::string& text, double& value) {
  int32_t st = 0;
  DECSTR(Fstr(text), static_cast<int32_t>(text.size()), value, st);
  return st == 0 ? 0 : -1;
}

int32_t integer(const std::string& text, double& value) {
  int32_t v = 0, st = 0;
  DECINT(Fstr(text), static_cast<int32_t>(text.size()), v, st);
  value = v;
  return st == 0 ? 0 : -1;
}

// Reads the text as a date and writes it back from the resulting number, so an accepted date ends
// up in one standard spelling. The text is untouched on failure.
int32_t date(std::string& text, int32_t size) {
  char fmt[6];
  MESRDF(Fstr(fmt));
  double n = 0;
  int32_t st = 0;
  DTENUM(Fstr(text), Fstr(fmt), n, st);
  if (st != 0) return -1;
  char out[64];
  // The six format characters carry no terminator, so they are copied by count before being passed
  // on as a C string.
  const std::string f(fmt, 6);
  if (dtechrC(n, f.c_str(), size, out, static_cast<int32_t>(sizeof out)) != 0) return -1;
  text = out;
  return 0;
}

// Requires two tokens that both read as numbers; the text itself is left as typed.
int32_t xy(const std::string& text) {
  char words[2 * 64];
  int32_t count = 0, st = 0;
  CHRTKN(Fstr(text), 2, words, 64, count, st);
  if (st != 0 || count != 2) return -1;
  for (int32_t w = 0; w < 2; ++w) {
    double v = 0;
    int32_t s = 0;
    DECSTR(Fstr(words + 64 * w, 64), 64, v, s);
    if (s != 0) return -1;
  }
  return 0;
}

// The quote character that is open at position `end` of the text, 0 when none.
char open_quote(std::string_view text, size_t end) {
  // A quote of the other kind inside an open string is plain text. A doubled quote closes and
  // reopens the string, so after 'it''s the single quote is still open.
  char q = 0;
  for (size_t i = 0; i < end; ++i) {
    const char c = text[i];
    if (q == 0 && (c == '\'' || c == '"')) q = c;
    else if (c == q) q = 0;
  }
  return q;
}

// The value as written into a source text: one quoted token, so that blanks and option words
// inside it never become options of the source; inside a quoted string already, the value's
// quote characters are doubled so that the string stays closed where it was.
std::string as_token(std::string_view value, char inside) {
  // With O'Brien as the value, the result is 'O''Brien' outside quotes, O''Brien inside single
  // quotes and O'Brien inside double quotes.
  const char q = inside != 0 ? inside : '\'';
  std::string t;
  if (inside == 0) t += q;
  for (char c : value) {
    t += c;
    if (c == q) t += q;
  }
  if (inside == 0) t += q;
  return t;
}

bool holds_value(const FormField& f) {
  return f.kind == kFieldInput || f.kind == kFieldSlider || f.kind == kFieldChoice || f.kind == kFieldCheckbox;
}

void put_value(FormField& f, const std::string& text) {
  // Handle 0 means no string yet, so one is made; otherwise the existing handle is kept and its
  // text replaced.
  if (f.value == 0) f.value = strmak(Fstr(text), static_cast<int32_t>(text.size()));
  else strput(f.value, Fstr(text), static_cast<int32_t>(text.size()));
}

void queue(std::string_view text) { MESCHR(Fstr(text), static_cast<int32_t>(text.size()), 0); }

}  // namespace

// Holds the one shared slot for the list check function. It starts as null, and FLDVLD tests for
// that before calling.
FormListCheck& form_list_check() {
  static FormListCheck check = nullptr;
  return check;
}

void FLDSNP(const int32_t& field, const double& number, Fstr text, int32_t& length) {
  const FormField& f = row(field);
  double v = number;
  const double step = f.step != 0 ? f.step : 1;
  // The two ends are exempt because the high end need not lie on the grid. With low 0, high 10 and
  // step 4, 7 becomes 8, 10 stays 10, and 12 rounds to 12 and is then cut to 10.
  if (v != f.low && v != f.high) v = f.low + step * std::round((v - f.low) / step);
  if (v < f.low) v = f.low;
  if (v > f.high) v = f.high;
  CHRNUM(v, f.choices, text, length);
  length = text.lenchr();
}

// Status 0 means done; -1 a value that does not fit, -2 blanks in a name, -3 an unmatched %, -4 a
// variable without a value. A positive status is the number of the field that sets the variable
// but is still blank.
void FLDSUB(const int32_t& field, Fstr source, Fstr output, int32_t& length, int32_t& status) {
  output.set(source.trim());
  length = source.lenchr();
  status = 0;
  const FormField& served = row(field);
  // For an input field of type -1 a blank value is no error: the reference is simply removed.
  const bool keep_blank = served.kind == kFieldInput && served.type == -1;
  int32_t from = 0;
  for (;;) {
    const std::string_view out(output.data(), static_cast<size_t>(length));
    const size_t open = out.find('%', static_cast<size_t>(from));
    if (open == std::string_view::npos) return;
    const size_t close = out.find('%', open + 1);
    if (close == std::string_view::npos) {
      NONFTL(Fstr("Unmatched variable delimiter"), -1);
      status = -3;
      return;
    }
    const std::string name = upper_text(out.substr(open + 1, close - open - 1));
    if (name.find(' ') != std::string::npos) {
      NONFTL(Fstr("Blanks between variable delimiters"), -1);
      status = -2;
      return;
    }
    // The first field that sets the variable and holds a value, else the variable itself.
    int32_t holder = 0, owner = 0;
    for (int32_t i = 1; i <= form().nfield; ++i) {
      const FormField& g = row(i);
      if (g.var != name) continue;
      // Remembers the first field naming the variable even if it holds no value, so that the
      // status can point to it.
      if (owner == 0) owner = i;
      if (holds_value(g) || (g.kind == kFieldSetButton && g.set != 0)) {
        holder = i;
        break;
      }
    }
    std::string value;
    if (holder != 0) {
      const FormField& g = row(holder);
      value = std::string(strview(g.kind == kFieldSetButton ? g.initial : g.value));
    } else {
      // The variable's own lookup stays quiet: a missing variable is this routine's message.
      const int32_t level = valmesC(4);
      mesoffC(2);
      std::string buffer(kValueWidth, ' ');
      int32_t n = 0, found = 0;
      SYMVAL(Fstr(name), Fstr(buffer.data(), kValueWidth), n, found);
      // The level must be restored before the code below issues its own messages.
      mesoffC(level);
      if (found != 0) value = buffer.substr(0, static_cast<size_t>(std::max(n, 0)));
    }
    const bool blank = value.find_first_not_of(' ') == std::string::npos;
    if (blank && !keep_blank) {
      if (holder != 0 || owner != 0) {
        status = holder != 0 ? holder : owner;
      } else {
        queue(name);
        NONFTL(Fstr("Variable %1% undefined"), -1);
        status = -4;
      }
      return;
    }
    const std::string token = blank ? std::string() : as_token(value, open_quote(out, open));
    int32_t st = 0;
    // Positions are 1-based and include both % signs. In A %X% B with X = 5, positions 3 to 5 are
    // replaced, giving A '5' B.
    const int32_t a = static_cast<int32_t>(open) + 1, b = static_cast<int32_t>(close) + 1;
    RPLSTR(output, length, a, b, Fstr(token), static_cast<int32_t>(token.size()), st);
    if (st != 0) {
      queue(name);
      NONFTL(Fstr("Variable %1% value too large"), -1);
      status = -1;
      return;
    }
    // The search resumes after the inserted text, so a % inside a value is never taken as a new
    // reference.
    from = static_cast<int32_t>(open + token.size());
  }
}

// Status 0 accepts; -1 is a bad value, -2 a source that could not be used, -3 a number out of
// range, and a positive status the field to be filled first. Text and length are rewritten only on
// acceptance, and entry is the 1-based choice matched.
void FLDVLD(const int32_t& field, Fstr text, int32_t& length, int32_t& status, int32_t& entry) {
  const FormField& f = row(field);
  status = 0;
  entry = 0;
  std::string t(text.all().substr(0, static_cast<size_t>(std::clamp(length, 0, text.len()))));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  const bool blank = t.find_first_not_of(' ') == std::string::npos;
  // Sliders and type -1 fields go on to the full check even when blank; for others a blank is
  // accepted with length 0.
  if (blank && f.kind != kFieldSlider && f.type != -1) {
    length = 0;
    return;
  }
  if ((t == "*" && flag(f, kFlagStar)) || (t == "#" && flag(f, kFlagHash))) return;

  auto finish = [&](int32_t st) {
    status = st;
    if (st == 0) {
      text.set(t);
      length = static_cast<int32_t>(t.size());
    }
  };
  if (f.kind == kFieldChoice) {
    for (int32_t c = 0; c < f.choices; ++c)
      if (strview(form().choice[static_cast<size_t>(f.first_choice + c)].value) == t) {
        entry = c + 1;
        return finish(0);
      }
    return finish(-1);
  }
  if (f.kind == kFieldCheckbox) {
    const std::string u = upper_text(t);
    if (u != ".TRUE." && u != ".FALSE.") return finish(-1);
    t = u;
    return finish(0);
  }
  if (f.type < 0) {
    std::string source(kValueWidth, ' ');
    int32_t n = 0, st = 0;
    const std::string_view src = strview(f.source);
    FLDSUB(field, Fstr(src), Fstr(source.data(), kValueWidth), n, st);
    if (st > 0) return finish(st);
    if (st != 0) return finish(-2);
    source.resize(static_cast<size_t>(n));
    // DATABASE texts are not matched; the other sources by the choice functions when present.
    if (f.type == -12) return finish(0);
    if (form_list_check() == nullptr) return finish(blank ? -1 : 0);
    const int32_t r = form_list_check()(field, f.type, source, t, entry);
    // Other nonzero results become -1, so they cannot be mistaken for a range error or a field
    // number.
    return finish(r == 0 ? 0 : r == -2 ? -2 : -1);
  }
  double v = 0;
  int32_t r = 0;
  switch (f.type) {
    case kTypeInteger: r = integer(t, v); break;
    case kTypeReal: r = number(t, v); break;
    case kTypeDate: r = date(t, f.size); break;
    case kTypeLogical: r = logical(t); break;
    case kTypeXY: r = xy(t); break;
    default: break;  // CHARACTER: any text
  }
  if (r != 0) return finish(-1);
  // Both limits are themselves allowed. This follows the type check because only a successful read
  // gives a usable number.
  if ((f.type == kTypeInteger || f.type == kTypeReal) && flag(f, kFlagRange) && (v < f.low || v > f.high))
    return finish(-3);
  finish(0);
}

// A nonzero argument sets up the whole form, including the set marks; zero reloads only flagged
// initial values of fields whose set mark is 0.
void FLDINI(const int32_t& full) {
  FormCommon& fc = form();
  for (int32_t i = 1; i <= fc.nfield; ++i) {
    FormField& f = row(i);
    const bool valued = holds_value(f);
    bool took = false;
    if (full != 0) {
      if (valued && flag(f, kFlagInitial)) {
        put_value(f, std::string(strview(f.initial)));
        // This reads the old set mark, so it must stay ahead of the lines below that overwrite it.
        took = true;
      } else if (f.kind == kFieldChoice && f.set == 0 && f.choices > 0) {
        put_value(f, std::string(strview(fc.choice[static_cast<size_t>(f.first_choice)].value)));
        took = true;
      }
      if (f.kind == kFieldSetButton) f.set = flag(f, kFlagInitial) ? 1 : 0;
      else f.set = flag(f, kFlagRequired) ? 0 : 1;
    } else if (valued && flag(f, kFlagInitial) && f.set == 0) {
      put_value(f, std::string(strview(f.initial)));
      took = true;
    }

    std::string buffer(kValueWidth, ' ');
    int32_t n = 0, st = 0, entry = 0;
    if (!took) {
      if (f.kind != kFieldSlider && !flag(f, kFlagSliderValue)) continue;
      const std::string_view v = strview(f.value);
      buffer.replace(0, v.size(), v);
      n = static_cast<int32_t>(v.size());
      FLDVLD(i, Fstr(buffer.data(), kValueWidth), n, st, entry);
      if (st != 0) {
        // Low is already an end of the range, so this just writes it in the slider's number
        // format.
        FLDSNP(i, f.low, Fstr(buffer.data(), kValueWidth), n);
        put_value(f, buffer.substr(0, static_cast<size_t>(n)));
      }
      continue;
    }
    const std::string value(strview(f.value));
    if (value.find_first_not_of(' ') != std::string::npos) {
      buffer.replace(0, value.size(), value);
      n = static_cast<int32_t>(value.size());
      FLDVLD(i, Fstr(buffer.data(), kValueWidth), n, st, entry);
      // An initial value that fails the check is replaced by a single blank.
      const std::string norm = st == 0 ? buffer.substr(0, static_cast<size_t>(n)) : std::string(" ");
      if (norm != value) put_value(f, norm);
    }
    // Fields sharing a variable are kept alike. If fields 1 and 2 both set A with initial values 5
    // and 7, both hold 5 after the first pass and 7 after the second, so the last one wins.
    for (int32_t j = 1; j <= fc.nfield; ++j) {
      FormField& g = row(j);
      if (j == i || g.var != f.var || f.var.empty()) continue;
      if (g.kind == kFieldInput || g.kind == kFieldDisplay || g.kind == kFieldSlider || g.kind == kFieldChoice)
        put_value(g, std::string(strview(f.value)));
    }
  }
}

}  // namespace qex

// The form menu file reader: layout lines with their text pieces and field markers,
// definition lines, the form options, the init text and the checks at the end of the file.
#include <string>
#include <vector>

#include "fmwords.h"
#include "mobase/i18n.h"
#include "mobase/mes.h"
#include "qex/fmmenu.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/pdmenu.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"

namespace qex {

namespace {

// A reader error: its code, the message's values already queued.
struct ReadError {
  int32_t code;
};

void queue(const std::string& text) { MESCHR(Fstr(text), static_cast<int32_t>(text.size()), 0); }
void queue(int32_t value) { MESINT(value); }

[[noreturn]] void fail(int32_t code) { throw ReadError{code}; }
template <typename... V>
[[noreturn]] void fail(int32_t code, const V&... values) {
  (queue(values), ...);
  throw ReadError{code};
}

std::string cut_name(std::string_view name) { return upper(name.substr(0, kFormNameWidth)); }

// Fills the form row by row. Layout lines add text rows and marked rows, and a definition line
// then fills the marked row of its name, so a marker has to come before its definition. STARTFIELD
// and NEXTFIELD names are only kept here and turned into row numbers by final_checks, once the
// fields are known.
class Reader {
 public:
  explicit Reader(int32_t handle) : handle_(handle) {}
  void run();
  int32_t line() const { return counter_; }

 private:
  // Row numbers start at 1. The row is not cleared here; FMREAD has blanked the whole table
  // beforehand.
  int32_t new_field() {
    FormCommon& f = form();
    if (f.nfield >= kFormFields) fail(9015, kFormFields, counter_);
    return ++f.nfield;
  }
  void text_piece(std::string_view piece, int32_t column, int32_t counted);
  void layout_line(std::string_view line);
  void definition_line(std::string_view line);
  void form_options(const std::vector<FormWord>& w);
  void menu_bar(const std::string& name);
  void final_checks();

  int32_t handle_;
  int32_t counter_ = 1;
  std::string start_name_, next_name_;  // STARTFIELD and NEXTFIELD names still to resolve
};

// One piece of layout text as text fields, split at "^". The caller counted one field for it.
void Reader::text_piece(std::string_view piece, int32_t column, int32_t counted) {
  // Callers pass a piece that starts at a non-blank character, so an empty or blank one is a
  // program error and not a mistake in the menu file.
  if (piece.empty()) FATAL(Fstr("Zero length string (FMRBCK)"), -1);
  const size_t b = piece.find_first_not_of(' ');
  if (b == std::string_view::npos) FATAL(Fstr("Blank string (FMRBCK)"), -1);
  const size_t e = piece.find_last_not_of(' ');
  const std::string_view t = piece.substr(b, e - b + 1);
  const int32_t base = column + static_cast<int32_t>(b);
  FormCommon& f = form();
  const int32_t line_no = f.nlines;
  int32_t slot = counted;
  size_t from = 0;
  bool later = false;  // a part after a "^"
  for (;;) {
    // For Name^  Age at column 5, the first part is Name at 5 and the caret is at index 4. The
    // next part starts after the spaces at index 7 and lands at 5 + 7 - 1 = 11.
    size_t caret = t.find('^', from);
    size_t stop = caret == std::string_view::npos ? t.size() : caret;
    size_t first = from;
    if (later) first = std::min(t.find_first_not_of(' ', from), stop);
    if (first < stop) {
      std::string part(t.substr(first, stop - first));
      int32_t length = static_cast<int32_t>(part.size());
      // The padding gives I18NSUB room for a text longer than the original; the part is then cut
      // to the length it hands back.
      part.resize(std::max<size_t>(part.size(), 1024), ' ');
      I18NSUB(Fstr(part.data(), static_cast<int32_t>(part.size())), length);
      part.resize(static_cast<size_t>(std::max(length, 0)));
      const int32_t index = slot != 0 ? slot : new_field();
      slot = 0;
      FormField& fld = f.field[static_cast<size_t>(index)];
      fld = FormField{};
      fld.kind = kFieldText;
      fld.line = line_no;
      fld.column = base + static_cast<int32_t>(first) - (later ? 1 : 0);
      fld.width = std::min<int32_t>(static_cast<int32_t>(part.size()), kFormPieceWidth);
      fld.flags = 0;
      fld.value = strmak(Fstr(part), static_cast<int32_t>(part.size()));
    }
    if (caret == std::string_view::npos) break;
    from = caret + 1;
    later = true;
  }
  // A piece of nothing but "^": the field counted for it stays unused.
  if (slot != 0 && slot == f.nfield) --f.nfield;
}

void Reader::layout_line(std::string_view line) {
  std::vector<FormWord> raw, w;
  if (CHRTKN_NOCOMMA(line, false, kFormWords, raw) != 0) fail(9042, kFormWords, counter_);
  // A "%" after a word's first character starts a word of its own.
  for (const FormWord& r : raw) {
    // Starting i at 1 keeps a leading % with its own word. Name:%X becomes Name: and %X, the
    // second with its column moved by 5, and %A%B becomes %A and %B.
    size_t start = 0;
    for (size_t i = 1; i <= r.text.size(); ++i) {
      if (i == r.text.size() || r.text[i] == '%') {
        if (static_cast<int32_t>(w.size()) == kFormWords) fail(9042, kFormWords, counter_);
        w.push_back({r.text.substr(start, i - start), r.column + static_cast<int32_t>(start)});
        start = i;
      }
    }
  }
  FormCommon& f = form();
  size_t pending = w.size();  // first word of the pending text piece
  // Turns the pending words up to end into one text piece, cut from the line so that the spacing
  // between them survives. pending equal to w.size() means none is waiting.
  auto flush = [&](size_t end) {
    if (pending >= end) return;
    const FormWord& a = w[pending];
    const FormWord& z = w[end - 1];
    const int32_t to = z.column + static_cast<int32_t>(z.text.size()) - 1;
    const std::string_view piece = line.substr(static_cast<size_t>(a.column - 1), static_cast<size_t>(to - a.column + 1));
    text_piece(piece, a.column, new_field());
    pending = w.size();
  };
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i].text[0] != '%') {
      if (pending == w.size()) pending = i;
      continue;
    }
    // Text to the left of the marker is stored first, which keeps the rows of a line in column
    // order.
    flush(i);
    if (w[i].text.size() == 1) fail(9014, counter_);
    const std::string name = cut_name(std::string_view(w[i].text).substr(1));
    for (int32_t k = 1; k <= f.nfield; ++k)
      if (f.field[static_cast<size_t>(k)].kind != kFieldText && f.field[static_cast<size_t>(k)].name == name)
        fail(9023, name, counter_);
    FormField& fld = f.field[static_cast<size_t>(new_field())];
    fld.name = name;
    fld.line = f.nlines;
    fld.column = w[i].column;
    fld.kind = kFieldMarked;
  }
  flush(w.size());
}

void Reader::definition_line(std::string_view line) {
  std::vector<FormWord> w;
  if (CHRTKN_NOCOMMA(line, true, kFormWords, w) != 0) fail(9042, kFormWords, counter_);
  if (w.empty()) return;
  FormCommon& f = form();
  // run has already counted this line, but a definition line takes no place in the layout.
  --f.nlines;
  if (w.size() == 1) fail(9002, counter_);
  const std::string name = upper(std::string_view(w[0].text).substr(1));
  if (name == "FORMOPT") {
    form_options(w);
    return;
  }
  if (name == "FORMINIT") {
    const FormWord& z = w.back();
    const std::string text(line.substr(static_cast<size_t>(w[1].column - 1),
                                       static_cast<size_t>(z.column + static_cast<int32_t>(z.text.size()) - w[1].column)));
    // A later FORMINIT replaces the earlier one, whose string is released first.
    if (f.init != 0) strrel(f.init);
    f.init = strmak(Fstr(text), static_cast<int32_t>(text.size()));
    return;
  }
  const std::string field = cut_name(name);
  int32_t index = 0;
  for (int32_t k = 1; k <= f.nfield && index == 0; ++k)
    if (f.field[static_cast<size_t>(k)].name == field) index = k;
  if (index == 0) fail(9001, field, counter_);
  static const int32_t kKindCodes[] = {kFieldDisplay, kFieldInput,  kFieldButton,  kFieldSetButton,
                                       kFieldSlider,  kFieldChoice, kFieldCheckbox};
  const int32_t which = lookup(w[1].text, {"DISPLAY", "INPUT", "BUTTON", "SETBUTTON", "SLIDER", "CHOICE", "CHECKBOX"});
  const int32_t kind = which > 0 ? kKindCodes[which - 1] : 0;
  // The word count is tested before the kind is, so a short line with an unknown kind reports 9006
  // and not 9011.
  if (w.size() < (kind == kFieldCheckbox ? 3u : 4u)) fail(9006, counter_);
  FormField& fld = f.field[static_cast<size_t>(index)];
  // A field takes one definition: the first sets its kind, so a second one stops here.
  if (fld.kind != kFieldFree && fld.kind != kFieldMarked) fail(9009, counter_);
  if (which <= 0) fail(9011, w[1].text, counter_);
  const int32_t code = define_field(kind, w, fld, line, counter_);
  // define_field has queued the message values already, so only the code is thrown on.
  if (code != 0) throw ReadError{code};
}

void Reader::form_options(const std::vector<FormWord>& w) {
  FormCommon& f = form();
  for (size_t i = 1; i < w.size(); i += 2) {
    const std::string& word = w[i].text;
    const int32_t which = lookup(word, {"STARTFIELD", "NEXTFIELD", "MESSAGEVARIABLE", "SETVARIABLES", "MENU"});
    if (which <= 0) fail(9018, word, counter_);
    if (i + 1 >= w.size()) fail(9006, counter_);
    const std::string value = unquoted(w[i + 1].text);
    const std::string up = upper(value);
    switch (which) {
      case 1:
        if (up.empty() || up[0] != '%') fail(9020, value, counter_);
        start_name_ = cut_name(std::string_view(up).substr(1));
        f.start = -99;
        break;
      case 2: {
        const int32_t n = lookup(value, {"SAME", "ADVANCE"});
        if (n == 1) {
          // next holds 0 for SAME, -1 for ADVANCE, -99 while a name waits to be resolved and
          // otherwise a row number. A later NEXTFIELD overrides an earlier one, so a waiting name
          // is cleared.
          f.next = 0;
          next_name_.clear();
        } else if (n == 2) {
          f.next = -1;
          next_name_.clear();
        } else if (!up.empty() && up[0] == '%' && up.size() > 1) {
          next_name_ = cut_name(std::string_view(up).substr(1));
          f.next = -99;
        } else {
          fail(9019, value, counter_);
        }
        break;
      }
      case 3: f.msgvar = cut_name(up); break;
      case 4: {
        const int32_t n = lookup(value, {"RETURN", "IMMEDIATE"});
        if (n <= 0) fail(9045, counter_);
        f.immediate = n == 2 ? 1 : 0;
        break;
      }
      case 5: menu_bar(value); break;
    }
  }
}

// The form's menu bar from a block-layout pulldown file.
void Reader::menu_bar(const std::string& name) {
  FormCommon& f = form();
  MenuBar bar = form_bar();
  bar_release(bar);
  bar_reset(bar);
  f.has_bar = 1;
  Ftext<kMenuFileWidth> file;
  SRCFND(file, Fstr(name), 2);
  if (file.f().blank()) fail(9051, counter_);
  int32_t handle = 0, st = 0;
  MNOPEN(file, handle, st);
  if (st != 0) fail(9051, counter_);
  const int32_t any = 0;
  MNVLID(handle, file, any, st);
  if (st != kMenuPulldownBlock) {
    if (st != -3 && st != -10) MNCLOS(handle);
    fail(9052, counter_);
  }
  int32_t counter = 1, error = 0, end = 0, length = 0, result = 0;
  Ftext<kMenuWideWidth> buffer;
  const int32_t to_form = 0;
  mwMenuDefScan(handle, counter, to_form, error, end, buffer, length, result);
  // Closed before the result is looked at, so the failing cases below leave no file open.
  MNCLOS(handle);
  switch (result) {
    case -1: fail(9057, counter_);
    case -2: fail(9053);
    case -4: fail(9054);
    case -6: fail(9055, counter_);
    case -9: fail(9056, counter_);
    default: break;
  }
}

void Reader::final_checks() {
  FormCommon& f = form();
  if (f.nfield == 0) fail(9012);
  f.ncols = 0;
  auto at = [&](int32_t k) -> FormField& { return f.field[static_cast<size_t>(k)]; };
  for (int32_t k = 1; k <= f.nfield; ++k) {
    FormField& fld = at(k);
    if (fld.kind != kFieldText) f.non_text = 1;
    // Text and display fields cannot be a start or next field; naming one leaves the name
    // unresolved and fails with 9021 or 9022 below.
    if (fld.kind != kFieldDisplay && fld.kind != kFieldText) {
      if (!start_name_.empty() && fld.name == start_name_) {
        f.start = k;
        start_name_.clear();
      }
      if (!next_name_.empty() && fld.name == next_name_) {
        f.next = k;
        next_name_.clear();
      }
    }
    // A width still at -99 means the field was marked in the layout but no definition line set its
    // width.
    if (fld.width == -99) fail(9013, fld.name);
    if (!fld.next.empty()) {
      bool found = false;
      for (int32_t j = 1; j <= f.nfield && !found; ++j) found = at(j).kind != kFieldText && at(j).name == fld.next;
      if (!found) fail(9027, fld.next, fld.name);
    }
    const bool list_input = fld.kind == kFieldInput && fld.type < 0;
    if (list_input) fld.size = std::min(fld.size, 121);
    // Inputs and sliders on the same variable must share one range. A field without a range takes
    // this one, and one with a range must match it exactly. The flags > 0 test keeps an unset -99
    // away from FLDQFL, where it is fatal.
    if ((fld.kind == kFieldInput || fld.kind == kFieldSlider) && fld.flags > 0 && FLDQFL(kFlagRange, fld.flags)) {
      for (int32_t j = 1; j <= f.nfield; ++j) {
        FormField& o = at(j);
        if (j == k || (o.kind != kFieldInput && o.kind != kFieldSlider) || o.var != fld.var) continue;
        if (o.flags > 0 && FLDQFL(kFlagRange, o.flags)) {
          if (o.low != fld.low || o.high != fld.high) fail(9034, fld.var);
        } else {
          FLDFLG(kFlagRange, o.flags);
          o.low = fld.low;
          o.high = fld.high;
        }
      }
    }
    if (fld.kind == kFieldChoice) {
      for (int32_t j = k + 1; j <= f.nfield; ++j)
        if (at(j).kind == kFieldChoice && at(j).var == fld.var) fail(9040, fld.var);
      // Two equal values could not be told apart: terminal_choice, for one, stops at the first
      // that matches INITIAL.
      for (int32_t a = 0; a < fld.choices; ++a)
        for (int32_t b = a + 1; b < fld.choices; ++b)
          if (strview(f.choice[static_cast<size_t>(fld.first_choice + a)].value) ==
              strview(f.choice[static_cast<size_t>(fld.first_choice + b)].value))
            fail(9041, fld.name);
    }
    if (list_input && fld.source != 0) {
      // The list may not be built from the variable it sets. Upper case is needed because var is
      // stored that way.
      const std::string src = upper(strview(fld.source));
      if (src.find("%" + fld.var + "%") != std::string::npos) fail(9044, fld.name, fld.var);
    }
  }
  // Names still here matched no field that can take them; resolved ones were cleared in the loop.
  if (!next_name_.empty()) fail(9021, next_name_);
  if (!start_name_.empty()) fail(9022, start_name_);
  if (f.next == -99) f.next = -1;
  f.repos = 0;
  if (f.start == -99) {
    // Zero stays if the form has only text and display fields.
    f.start = 0;
    for (int32_t k = 1; k <= f.nfield && f.start == 0; ++k)
      if (at(k).kind != kFieldDisplay && at(k).kind != kFieldText) f.start = k;
  }
}

void Reader::run() {
  FormCommon& f = form();
  Ftext<kMenuFormWidth> buffer;
  for (;;) {
    int32_t error = 0, end = 0;
    MNREAD(handle_, counter_, error, end, buffer);
    if (error != 0) fail(9057, counter_);
    if (end != 0) break;
    // Blank lines count too, since they keep their place in the layout.
    ++f.nlines;
    const std::string_view line = buffer.trim();
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    // A line that begins with % is taken as a definition, so a field marker in the layout has to
    // stand further right.
    if (line[0] == '%') {
      definition_line(line);
    } else if (line.find('%') == std::string_view::npos) {
      const size_t b = line.find_first_not_of(' ');
      text_piece(line.substr(b), static_cast<int32_t>(b) + 1, new_field());
    } else {
      layout_line(line);
    }
  }
  // The messages of the terminal layout step quote this line number later.
  form().last_line = counter_;
  final_checks();
}

}  // namespace

void FMREAD(const int32_t& handle, int32_t& status) {
  FormCommon& f = form();
  f.immediate = 0;
  f.has_bar = 0;
  f.loaded = 0;
  menu_stores().kind[kStoreForm].store.current = 0;
  note_loaded(kStoreForm, 0);
  // Clears the counts as well as the rows, as new_field relies on blank rows beyond the field
  // count.
  FLDCLR(1, 1, kFormFields + 1);
  f.has_bar = 0;
  f.non_text = 0;
  f.first = 0;
  f.repos = 0;
  Reader reader(handle);
  try {
    reader.run();
    status = 0;
    f.first = 1;
  } catch (const ReadError& e) {
    // Codes from 9000 to 9057 come with any values queued at the throw; another code gets the line
    // number here.
    if (e.code < 9000 || e.code > 9057) queue(reader.line());
    FMRERR(e.code);
    status = -1;
  }
  // Reached on success and on a ReadError, so the handle is closed both ways and the caller must
  // not close it again.
  MNCLOS(handle);
}

}  // namespace qex

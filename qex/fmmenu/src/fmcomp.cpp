// The layout of a form for a display class: on the terminal sliders become a value field with
// two bound labels and choices rows of set-buttons, with columns shifted so that widened rows do
// not overlap what follows; in windows typed and scrolled inputs get a list field and sliders a
// value field. Then the form's width and, in windows, its height.
#include <algorithm>
#include <string>
#include <vector>

#include "mobase/chr.h"
#include "mobase/mes.h"
#include "qex/fmmenu.h"
#include "qex/strpool.h"

namespace qex {

namespace {

FormField& row(int32_t i) { return form().field[static_cast<size_t>(i)]; }

// An unset word of -99 counts as having no flags, which keeps it away from the fatal check in
// FLDQFL.
bool on(const FormField& f, int32_t bit) { return f.flags != -99 && FLDQFL(bit, f.flags) != 0; }
void off(FormField& f, int32_t bit) {
  if (f.flags != -99) f.flags &= ~(1 << (bit - 1));
}

// Copies the string so that two rows do not own the same handle; zero, meaning no string, stays
// zero.
int32_t dup(int32_t h) {
  if (h == 0) return 0;
  int32_t n = 0;
  strnew(n);
  strcop(h, n);
  return n;
}

void release(int32_t& h) {
  if (h != 0) strrel(h);
  h = 0;
}

int32_t make(const std::string& s) { return strmak(Fstr(s), static_cast<int32_t>(s.size())); }

// Shows the reader's numbered message with the given values queued and returns its code.
int32_t fail(int32_t code, const std::vector<std::string>& texts, const std::vector<int32_t>& numbers) {
  for (const std::string& t : texts) MESCHR(Fstr(t), static_cast<int32_t>(t.size()), 0);
  for (int32_t n : numbers) MESINT(n);
  FMRERR(code);
  return code;
}

std::string whole(double v) {
  char buffer[32];
  int32_t n = 0;
  CHRINT(static_cast<int32_t>(v), Fstr(buffer), n);
  return std::string(buffer, static_cast<size_t>(n));
}

// Turns slider row s into four rows: the value field at s, the low label at s+1, the slider itself
// at s+2 and the high label at s+3. The slider is copied to s+2 first, with strings of its own,
// and row s is then rebuilt as the value field.
int32_t terminal_slider(int32_t s) {
  FormCommon& fc = form();
  if (fc.nfield + 3 > kFormFields) return fail(9015, {}, {kFormFields, fc.last_line});
  FLDINS(s, 3);
  fc.nfield += 3;
  FLDCPY(s, s + 2);
  FormField& sl = row(s + 2);
  const std::string low = whole(sl.low), high = whole(sl.high);
  const int32_t a = static_cast<int32_t>(low.size()), c = static_cast<int32_t>(high.size()), w = std::max(a, c);
  // The value and both labels are paid for out of the slider's own width; the 6 is the two label
  // paddings of 3. A width of 40 with range 0 to 100 gives 40 - 3 - 1 - 3 - 6 = 27, and 3 + 4 + 27
  // + 6 is 40 again.
  const int32_t width = sl.width - w - a - c - 6;
  if (width < 1) return fail(9035, {sl.name}, {fc.last_line});

  FormField& v = row(s);
  const bool typed = on(v, kFlagTypein);
  FormField value{};
  value.kind = typed ? kFieldInput : kFieldDisplay;
  value.flags = 0;
  if (typed) {
    value.type = v.type;
    value.low = v.low;
    value.high = v.high;
    FLDFLG(kFlagRange, value.flags);
    FLDFLG(kFlagSliderValue, value.flags);
    value.choices = v.choices;
  }
  value.value = make("");
  value.line = v.line;
  value.column = v.column;
  value.initial = v.initial;
  value.var = v.var;
  value.width = w;
  // The INITIAL handle has moved into value, so it is left out of the releases below. The other
  // handles can go because FLDCPY gave the slider row its own copies.
  v.initial = 0;
  for (int32_t* h : {&v.value, &v.query, &v.help, &v.ret, &v.error, &v.icon, &v.source, &v.built}) release(*h);
  v = value;

  auto label = [&](int32_t r, const std::string& text, int32_t len) {
    FormField& l = row(r);
    l.kind = kFieldText;
    l.flags = 0;
    FLDFLG(kFlagContinues, l.flags);
    l.value = make(text);
    l.width = len + 3;
    l.line = sl.line;
  };
  label(s + 1, "(" + low + ")", a);
  label(s + 3, "(" + high + ")", c);
  FLDFLG(kFlagContinues, sl.flags);
  sl.width = width;
  return 0;
}

// Replaces choice row f with one set-button per choice and returns the last button's row in last.
// The field is copied first because the loop overwrites row f.
int32_t terminal_choice(int32_t f, int32_t& last) {
  FormCommon& fc = form();
  const FormField ch = row(f);
  const int32_t n = std::max(ch.choices, 1);
  if (fc.nfield + n - 1 > kFormFields) return fail(9015, {}, {kFormFields, fc.last_line});
  if (n > 1) FLDINS(f, n - 1);
  fc.nfield += n - 1;
  int32_t word = 0;
  for (int32_t b : {kFlagHelp, kFlagQuery, kFlagReturn, kFlagKeep})
    if (on(ch, b)) FLDFLG(b, word);
  const std::string initial(strview(ch.initial));
  const bool has_initial = on(ch, kFlagInitial);
  int32_t pick = 0;
  for (int32_t r = 0; r < n; ++r) {
    FormField& b = row(f + r);
    FormChoice& entry = fc.choice[static_cast<size_t>(ch.first_choice + r)];
    FormField sb{};
    sb.kind = kFieldSetButton;
    sb.var = ch.var;
    sb.next = ch.next;
    sb.line = ch.line;
    sb.name = ch.name;
    sb.flags = word;
    sb.value = ch.choices > 0 ? entry.label : make("");
    sb.width = ch.choices > 0 ? entry.length : 0;
    sb.initial = ch.choices > 0 ? entry.value : 0;
    // The first button takes over the field's help, query and return handles; the others get
    // copies, so each row can release its own.
    if (r == 0) {
      sb.column = ch.column;
      sb.help = ch.help;
      sb.query = ch.query;
      sb.ret = ch.ret;
    } else {
      FLDFLG(kFlagContinues, sb.flags);
      sb.column = row(f + r - 1).column + row(f + r - 1).width + 1;
      sb.help = on(ch, kFlagHelp) ? dup(ch.help) : 0;
      sb.query = on(ch, kFlagQuery) ? dup(ch.query) : 0;
      sb.ret = on(ch, kFlagReturn) ? dup(ch.ret) : 0;
    }
    if (has_initial && pick == 0 && strview(sb.initial) == initial) pick = r + 1;
    // The button now owns the entry's label and value handles, so the entry is blanked without
    // releasing them.
    entry = FormChoice{};
    b = sb;
  }
  // The choice field's own texts went to the first button; its INITIAL text is done with.
  int32_t h = ch.initial;
  release(h);
  // The first button whose value equals the INITIAL text gets the flag; with no match, or no
  // INITIAL, the first button gets it.
  FLDFLG(kFlagInitial, row(f + (pick > 0 ? pick - 1 : 0)).flags);
  last = f + n - 1;
  // Fields after the buttons on their line move right by the overlap.
  const FormField& end = row(last);
  if (last + 1 <= fc.nfield && row(last + 1).line == end.line) {
    // This removes the overlap but leaves the next field touching the last button; shift_columns
    // later adds the one-column gap.
    const int32_t overlap = end.column + end.width - row(last + 1).column;
    if (overlap > 0)
      for (int32_t i = last + 1; i <= fc.nfield && row(i).line == end.line; ++i) row(i).column += overlap;
  }
  return 0;
}

// Shifts columns so that the groups of each line (a field and the parts that follow it) keep
// clear of each other, the same shift applying to every line at and right of a column. The
// table covers the widest column used, so layouts past column 128 are shifted too.
void shift_columns() {
  FormCommon& fc = form();
  int32_t widest = 128;
  for (int32_t i = 1; i <= fc.nfield; ++i) widest = std::max(widest, row(i).column + std::max(row(i).width, 0) + 1);
  std::vector<int32_t> shift(static_cast<size_t>(widest) + 2, 0);
  for (int32_t line = 1; line <= fc.nlines; ++line) {
    int32_t start = 0, width = 0;
    bool any = false;
    // A group must start at least one column past the end of the one before it. A group at column
    // 5 of width 10 followed by one at 12 needs 5 + 10 + 1 - 12 = 4, and shift[12] keeps the
    // largest need of the lines.
    auto close_group = [&](int32_t s, int32_t w) {
      if (any && s < start + width + 1 && s >= 1) {
        int32_t& sh = shift[static_cast<size_t>(s)];
        sh = std::max(sh, start + width + 1 - s);
      }
      start = s;
      width = w;
      any = true;
    };
    for (int32_t i = 1; i <= fc.nfield; ++i) {
      const FormField& f = row(i);
      if (f.line != line) continue;
      const int32_t w = std::max(f.width, 0);
      if (on(f, kFlagContinues) && any) width += w + 1;
      else close_group(f.column, w);
    }
  }
  // Running sums turn single needs into total shifts: 4 at column 12 and 2 at column 20 move
  // columns 12 to 19 by 4 and those from 20 on by 6.
  for (size_t c = 1; c < shift.size(); ++c) shift[c] += shift[c - 1];
  for (int32_t i = 1; i <= fc.nfield; ++i) {
    FormField& f = row(i);
    // A continuing field is placed from its predecessor's column, already moved because rows are
    // taken in order.
    if (on(f, kFlagContinues) && i > 1) f.column = row(i - 1).column + std::max(row(i - 1).width, 0) + 1;
    else if (f.column >= 1 && f.column < static_cast<int32_t>(shift.size())) f.column += shift[static_cast<size_t>(f.column)];
  }
}

int32_t terminal() {
  FormCommon& fc = form();
  for (int32_t i = 1; i <= fc.nfield; ++i) {
    FormField& f = row(i);
    switch (f.kind) {
      case kFieldDisplay:
        if (f.type != 0) {
          f.type = 0;
          release(f.icon);
          release(f.built);
          off(f, kFlagSymbol);
        }
        break;
      case kFieldInput:
        FLDFLG(kFlagTypein, f.flags);
        off(f, kFlagScroll);
        break;
      case kFieldButton:
      case kFieldSetButton:
        off(f, kFlagIcon);
        release(f.icon);
        break;
      case kFieldSlider:
        if (const int32_t st = terminal_slider(i); st != 0) return st;
        i += 3;
        break;
      case kFieldChoice: {
        int32_t last = i;
        if (const int32_t st = terminal_choice(i, last); st != 0) return st;
        i = last;
        break;
      }
      default: break;
    }
  }
  shift_columns();
  return 0;
}

int32_t windowed() {
  FormCommon& fc = form();
  for (int32_t i = 1; i <= fc.nfield; ++i) {
    FormField& f = row(i);
    // An input with both flags is split: row i stays the typed field and a list copy goes one line
    // below. The copy loses TYPEIN, so the loop does not split it when it gets there.
    if (f.kind == kFieldInput && on(f, kFlagTypein) && on(f, kFlagScroll)) {
      if (fc.nfield + 1 > kFormFields) return fail(9016, {}, {kFormFields});
      int32_t at = fc.nfield + 1;
      for (int32_t j = i + 1; j <= fc.nfield; ++j)
        if (row(j).line != f.line && row(j).column >= f.column) {
          at = j;
          break;
        }
      FLDINS(at - 1, 1);
      ++fc.nfield;
      FLDCPY(i, at);
      FormField& list = row(at);
      list.name = row(i).name + "*";
      list.line = row(i).line + 1;
      off(list, kFlagTypein);
      off(row(i), kFlagScroll);
    } else if (f.kind == kFieldSlider) {
      if (fc.nfield + 1 > kFormFields) return fail(9017, {}, {kFormFields});
      FLDINS(i, 1);
      ++fc.nfield;
      FLDCPY(i, i + 1);
      FormField& value = row(i);
      FormField& sl = row(i + 1);
      sl.name += "*";
      // Five columns of value and one of gap come off the slider's left end: column 10, width 40
      // becomes a value at 10 and a slider at 16, width 34.
      sl.width -= 6;
      sl.column += 6;
      if (sl.width < 0) return fail(9038, {value.name}, {});
      if (on(value, kFlagTypein)) {
        value.kind = kFieldInput;
        FLDFLG(kFlagSliderValue, value.flags);
      } else {
        value.kind = kFieldDisplay;
        value.flags = 0;
      }
      value.width = 5;
      ++i;
    }
  }
  return 0;
}

}  // namespace

// Opens n blank rows after row at, moving rows from the top down so that none is overwritten
// before it has moved. The field count is left to the caller.
void FLDINS(const int32_t& at, const int32_t& n) {
  FormCommon& fc = form();
  for (int32_t i = std::min(fc.nfield, kFormFields + 1 - n); i > at; --i) row(i + n) = row(i);
  FLDCLR(0, at + 1, at + n);
  // The start and next fields are row numbers: they move with their rows.
  if (fc.start > at) fc.start += n;
  if (fc.next > at) fc.next += n;
}

// The row at to is overwritten without releasing its strings, so it should be one that FLDINS has
// just cleared.
void FLDCPY(const int32_t& from, const int32_t& to) {
  FormField copy = row(from);
  for (int32_t* h : {&copy.value, &copy.initial, &copy.query, &copy.help, &copy.ret, &copy.error, &copy.icon,
                     &copy.source, &copy.built})
    *h = dup(*h);
  row(to) = copy;
}

void FMCOMP(const int32_t& dclass, int32_t& status) {
  FormCommon& fc = form();
  status = 0;
  if (fc.non_text != 0) status = dclass == 1 ? terminal() : windowed();
  if (status != 0) return;
  fc.ncols = 0;
  for (int32_t i = 1; i <= fc.nfield; ++i) {
    const FormField& f = row(i);
    fc.ncols = std::max(fc.ncols, f.column + f.width - 1);
    if (dclass != 1) fc.nlines = std::max(fc.nlines, f.line + f.rows - 1);
  }
  // Keeps its old value when the layout fails, as the early return skips this line.
  fc.dclass = dclass;
}

}  // namespace qex

// The form store: the form common packed into the form record and unpacked again, the strings
// a released or copied record gives back or takes anew, the check of a received record, and
// the display class a stored layout was made for.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "qex/hooks.h"
#include "qex/screen.h"
#include "qex/fmmenu.h"
#include "qex/mnstore.h"
#include "qex/pdmenu.h"
#include "qex/strpool.h"

namespace qex {

namespace {

// The number columns of the field table hold its 100 rows and the row after them, the form's
// message line; the text columns hold the 100 rows.
constexpr int32_t kFmWords = 8651, kRows = kFormFields + 1, kTextRows = kFormFields;
// The choice table: label handles, label lengths, value handles, 100 words each.
constexpr int32_t kChoiceColumns = 3;
// The field table's integer columns: the first seven before the text block, the other fifteen
// after it, then the three real columns (two words a row).
constexpr int32_t kFrontColumns = 7, kBackColumns = 15;
constexpr int32_t kFrontWord = kFmChoiceWord + kChoiceColumns * kFormChoices;  // 2528
constexpr int32_t kBackWord = kFmTextWord + (4 * kTextRows * kFormNameWidth + kFormNameWidth) / 4;  // 6491
constexpr int32_t kRealWord = kBackWord + kBackColumns * kRows;  // 8006
constexpr int32_t kTextChars = 4 * kTextRows * kFormNameWidth + kFormNameWidth;
static_assert(kFrontWord + kFrontColumns * kRows <= kFmTextWord, "the front columns overrun the texts");
static_assert(kRealWord + 3 * 2 * kRows - 1 <= kFmWords, "the field table overruns the form record");
static_assert(kFmBarWord + kBarWords == kFmChoiceWord, "the menu bar and the choice table overlap");

// Places of form-level items from word 38, and of integer columns, that the routines below
// read in a record image.
constexpr int32_t kLevelFields = 0, kLevelLines = 1, kLevelColumns = 2, kLevelChoices = 3, kLevelStart = 4, kLevelNext = 5, kLevelInit = 7,
                  kLevelFirst = 10, kLevelClass = 13;
constexpr int32_t kColumnKind = 0, kColumnWidth = 5, kColumnRows = 7, kColumnSet = 8, kColumnValue = 10,
                  kColumnBuilt = 18, kColumnFirstChoice = 20, kColumnChoices = 21;
static_assert(kFmLevelWord + kLevelClass == kFmClassWord, "the display class word moved");

KindStore& form_store() { return menu_stores().kind[kStoreForm]; }
int32_t* words() { return form_store().store.area.data(); }
int32_t* bar_words() { return words() + kFmBarWord - 1; }

// The form-level items in the order of their words from word 38.
std::vector<int32_t*> level_items(FormCommon& f) {
  return {&f.nfield, &f.nlines,   &f.ncols, &f.nchoice, &f.start, &f.next,  &f.immediate,
          &f.init,   &f.has_bar, &f.non_text, &f.first, &f.repos, &f.loaded, &f.dclass,
          &f.last_line};
}

// A row's integer columns in the order of the record: front columns, then back columns.
std::vector<int32_t*> int_columns(FormField& r) {
  return {&r.kind,  &r.type,    &r.flags, &r.line,  &r.column, &r.width,  &r.size,  &r.rows,
          &r.set,   &r.enabled, &r.value, &r.initial, &r.query, &r.help,   &r.ret,   &r.error,
          &r.icon,  &r.source,  &r.built, &r.stamp, &r.first_choice, &r.choices};
}
std::vector<double*> real_columns(FormField& r) { return {&r.low, &r.high, &r.step}; }

// The index in a record of integer column c (0-based) of row i (1-based), and of the first of
// the two words of real column c.
int32_t column_index(int32_t c, int32_t i) {
  const int32_t start = c < kFrontColumns ? kFrontWord + c * kRows : kBackWord + (c - kFrontColumns) * kRows;
  return start + i - 2;
}
int32_t& column_word(int32_t c, int32_t i) { return words()[column_index(c, i)]; }
int32_t* real_word(int32_t c, int32_t i) { return words() + kRealWord + c * 2 * kRows + 2 * (i - 1) - 1; }

// The text block: FLDNAM, FLDVAR, FLDVR2, FLDNEX of rows 1..100, then MSGVAR.
std::string* text_of(FormField& r, int32_t c) {
  std::string* t[] = {&r.name, &r.var, &r.var2, &r.next};
  return t[c];
}

void pack_form() {
  FormCommon& f = form();
  int32_t* w = words();
  std::fill(w + kFmLevelWord - 1, w + kFmBarWord - 1, 0);
  int32_t at = kFmLevelWord - 1;
  for (int32_t* item : level_items(f)) w[at++] = *item;
  for (int32_t c = 1; c <= kFormChoices; ++c) {
    const FormChoice& ch = f.choice[static_cast<size_t>(c)];
    w[kFmChoiceWord - 2 + c] = ch.label;
    w[kFmChoiceWord - 2 + kFormChoices + c] = ch.length;
    w[kFmChoiceWord - 2 + 2 * kFormChoices + c] = ch.value;
  }
  std::memcpy(w + kFmBarWord - 1, form_bar().words(), sizeof(int32_t) * kBarWords);
  std::fill(w + kFrontWord + kFrontColumns * kRows - 1, w + kFmTextWord - 1, 0);
  std::fill(w + kRealWord + 6 * kRows - 1, w + kFmWords, 0);
  std::string text(static_cast<size_t>(kTextChars), ' ');
  for (int32_t i = 1; i <= kRows; ++i) {
    FormField& r = f.field[static_cast<size_t>(i)];
    const std::vector<int32_t*> ints = int_columns(r);
    for (size_t c = 0; c < ints.size(); ++c) column_word(static_cast<int32_t>(c), i) = *ints[c];
    const std::vector<double*> reals = real_columns(r);
    for (size_t c = 0; c < reals.size(); ++c) std::memcpy(real_word(static_cast<int32_t>(c), i), reals[c], sizeof(double));
    for (int32_t c = 0; c < 4 && i <= kTextRows; ++c) {
      const std::string& t = *text_of(r, c);
      text.replace(static_cast<size_t>((c * kTextRows + i - 1) * kFormNameWidth),
                   std::min<size_t>(t.size(), kFormNameWidth), t, 0, kFormNameWidth);
    }
  }
  text.replace(static_cast<size_t>(4 * kTextRows * kFormNameWidth), std::min<size_t>(f.msgvar.size(), kFormNameWidth),
               f.msgvar, 0, kFormNameWidth);
  pack_text(Fstr(text), kTextChars, w + kFmTextWord - 1);
}

void unpack_form() {
  FormCommon& f = form();
  const int32_t* w = words();
  int32_t at = kFmLevelWord - 1;
  for (int32_t* item : level_items(f)) *item = w[at++];
  std::memcpy(form_bar().words(), w + kFmBarWord - 1, sizeof(int32_t) * kBarWords);
  f.choice[0] = FormChoice{};
  for (int32_t c = 1; c <= kFormChoices; ++c) {
    FormChoice& ch = f.choice[static_cast<size_t>(c)];
    ch.label = w[kFmChoiceWord - 2 + c];
    ch.length = w[kFmChoiceWord - 2 + kFormChoices + c];
    ch.value = w[kFmChoiceWord - 2 + 2 * kFormChoices + c];
  }
  std::string text(static_cast<size_t>(kTextChars), ' ');
  unpack_text(w + kFmTextWord - 1, kTextChars, Fstr(text.data(), kTextChars));
  const std::string_view all(text);
  for (int32_t i = 1; i <= kRows; ++i) {
    FormField& r = f.field[static_cast<size_t>(i)];
    const std::vector<int32_t*> ints = int_columns(r);
    for (size_t c = 0; c < ints.size(); ++c) *ints[c] = column_word(static_cast<int32_t>(c), i);
    const std::vector<double*> reals = real_columns(r);
    for (size_t c = 0; c < reals.size(); ++c) std::memcpy(reals[c], real_word(static_cast<int32_t>(c), i), sizeof(double));
    for (int32_t c = 0; c < 4; ++c)
      *text_of(r, c) = i > kTextRows ? std::string()
                                     : std::string(base::trim_right(all.substr(static_cast<size_t>((c * kTextRows + i - 1) * kFormNameWidth),
                                                          kFormNameWidth)));
  }
  f.msgvar = base::trim_right(all.substr(static_cast<size_t>(4 * kTextRows * kFormNameWidth), kFormNameWidth));
  f.loaded = form_store().store.current;
}

// Every string handle a record holds outside its menu bar: FMINIT, the choice entries' labels
// and values, and each row's value, initial, query, help, return, error, icon, source and
// built-list handles. A handle may come more than once (the layout step gives set-buttons the
// handles of their choice entries).
template <typename Visit>
void each_handle(int32_t* w, Visit visit) {
  visit(w[kFmLevelWord - 1 + kLevelInit]);
  const int32_t nchoice = std::clamp(w[kFmLevelWord - 1 + kLevelChoices], 0, kFormChoices);
  for (int32_t c = 1; c <= nchoice; ++c) {
    visit(w[kFmChoiceWord - 2 + c]);
    visit(w[kFmChoiceWord - 2 + 2 * kFormChoices + c]);
  }
  // The fields and the message line after them.
  const int32_t rows = std::clamp(w[kFmLevelWord - 1 + kLevelFields], 0, kFormFields) + 1;
  for (int32_t i = 1; i <= rows; ++i)
    for (int32_t c = kColumnValue; c <= kColumnBuilt; ++c) visit(w[column_index(c, i)]);
}

void release_strings() {
  std::set<int32_t> given;
  each_handle(words(), [&](int32_t& h) {
    if (h > 0 && given.insert(h).second) strrel(h);
  });
  bar_release(MenuBar(bar_words()));
}

void own_strings() {
  std::map<int32_t, int32_t> fresh;
  each_handle(words(), [&](int32_t& h) {
    if (h <= 0) return;
    auto [it, added] = fresh.try_emplace(h, 0);
    if (added) {
      const std::string text(strview(h));
      it->second = strmak(Fstr(text), static_cast<int32_t>(text.size()));
    }
    h = it->second;
  });
  bar_own(MenuBar(bar_words()));
}

bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

bool valid_kind(int32_t kind) {
  switch (kind) {
    case kFieldInput:
    case kFieldDisplay:
    case kFieldText:
    case kFieldButton:
    case kFieldSetButton:
    case kFieldSlider:
    case kFieldChoice:
    case kFieldCheckbox: return true;
    default: return false;
  }
}

int32_t column_of(const int32_t* r, int32_t c, int32_t i) { return r[column_index(c, i)]; }

bool valid_record(const int32_t* r) {
  const int32_t* l = r + kFmLevelWord - 1;
  const int32_t nfield = l[kLevelFields], nchoice = l[kLevelChoices];
  if (!within(nfield, 0, kFormFields) || !within(nchoice, 0, kFormChoices) || !within(l[kLevelLines], 0, 1 << 20) ||
      !within(l[kLevelColumns], 0, 1 << 20) || !within(l[kLevelClass], 0, 2))
    return false;
  if (l[kLevelStart] != -99 && !within(l[kLevelStart], 0, nfield)) return false;
  if (l[kLevelNext] != -99 && !within(l[kLevelNext], -1, nfield)) return false;
  const StringPool& pool = string_pool;
  bool ok = true;
  auto handle = [&](int32_t h) { ok = ok && (h == 0 || pool.in_use(h)); };
  handle(l[kLevelInit]);
  for (int32_t c = 1; c <= nchoice; ++c) {
    handle(r[kFmChoiceWord - 2 + c]);
    handle(r[kFmChoiceWord - 2 + 2 * kFormChoices + c]);
    if (!within(r[kFmChoiceWord - 2 + kFormChoices + c], 0, 1 << 20)) ok = false;
  }
  for (int32_t i = 1; i <= nfield && ok; ++i) {
    if (!valid_kind(column_of(r, kColumnKind, i))) ok = false;
    if (!within(column_of(r, kColumnWidth, i), -99, 1 << 20) || !within(column_of(r, kColumnRows, i), 0, 1 << 20))
      ok = false;
    for (int32_t c = kColumnValue; c <= kColumnBuilt; ++c) handle(column_of(r, c, i));
    if (column_of(r, kColumnKind, i) == kFieldChoice) {
      const int32_t first = column_of(r, kColumnFirstChoice, i), n = column_of(r, kColumnChoices, i);
      if (!within(n, 0, nchoice) || (n > 0 && (!within(first, 1, nchoice) || first + n - 1 > nchoice))) ok = false;
    }
  }
  // The message line holds text only.
  for (int32_t c = kColumnValue; c <= kColumnBuilt; ++c) handle(column_of(r, c, nfield + 1));
  return ok && bar_valid(r + kFmBarWord - 1);
}

// A stored layout serves only the display class it was made for.
bool fits_class(const int32_t* r) { return r[kFmClassWord - 1] == screen_block.dclass; }

void read_form(const int32_t&, const int32_t& handle, int32_t& status) { FMREAD(handle, status); }

}  // namespace

void FMSTOR(Fstr file, Fstr name, int32_t& menu_id) {
  kind_store(kStoreForm, file, name, menu_id);
  form().loaded = menu_id - kMenuIdBase[kStoreForm];
}
void FMLOAD(const int32_t& menu_id) { kind_load(kStoreForm, menu_id); }
void FMSAVE(const int32_t& menu_id) { kind_save(kStoreForm, menu_id); }

void FMCOPY(Fstr file, Fstr name, int32_t& menu_id) {
  kind_copy(kStoreForm, file, name, menu_id);
  form().first = 1;
}

void FMQLOA(Fstr file, int32_t& menu_id) { kind_find(kStoreForm, file, menu_id); }

void FMUSED(const int32_t& code, const int32_t& menu_id, int32_t& result) {
  kind_used(kStoreForm, code, menu_id, result);
  MenuStore& s = form_store().store;
  const int32_t n = menu_id - kMenuIdBase[kStoreForm];
  // A record released already (a window's end gives its record back first) has nothing to keep.
  if (code != -1 || n < 1 || n > s.high || BITTST(s.occupied, n) == 0) return;
  if (s.current == n) {
    FormCommon& f = form();
    f.first = 1;
    for (int32_t i = 1; i <= f.nfield; ++i) f.field[static_cast<size_t>(i)].set = 0;
    FMSAVE(menu_id);
    return;
  }
  // Another form is in the working area: the record is mended where it lies.
  std::vector<int32_t> r(s.area.size());
  int32_t st = 0;
  MEMGET(s.channel, n, r.data(), st);
  if (st != 0) FATAL(Fstr("~ read record(FMUSED)"), -1);
  r[kFmLevelWord - 1 + kLevelFirst] = 1;
  const int32_t nfield = std::clamp(r[kFmLevelWord - 1 + kLevelFields], 0, kFormFields);
  for (int32_t i = 1; i <= nfield; ++i) r[static_cast<size_t>(column_index(kColumnSet, i))] = 0;
  MEMPUT(s.channel, n, r.data(), st);
  if (st != 0) FATAL(Fstr("~ write record(FMUSED)"), -1);
}

void FMFREE(const int32_t& n) { kind_free(kStoreForm, n); }
void FMNAME(Fstr title) { kind_name(kStoreForm, title); }

void fm_register() {
  KindHooks& h = form_store().hooks;
  h.read = read_form;
  h.pack = pack_form;
  h.unpack = unpack_form;
  h.release = release_strings;
  h.own = own_strings;
  h.valid = valid_record;
  h.fits = fits_class;
  hooks.menus.compile = FMCOMP;
}

}  // namespace qex

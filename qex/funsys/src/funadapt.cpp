// The adapters between the evaluator's NUL-terminated texts and the bodies on the fixed-field
// side, the evaluator's bodies of those functions (with the steps before and after each
// body), and their registration.
#include "qex/funadapt.h"

#include <algorithm>
#include <cstring>

#include "body.h"
#include "qex/hooks.h"
#include "qex/evl.h"
#include "qex/evlhlp.h"
#include "qex/funchoice.h"
#include "qex/evltext.h"
#include "qex/fundset.h"
#include "qex/funbuild.h"
#include "qex/funitem.h"
#include "qex/funlist.h"
#include "qex/funfile.h"
#include "qex/funform.h"
#include "qex/funnum.h"
#include "qex/funterm.h"

namespace qex {

namespace {

// An input text as a field; a missing one is one blank.
Fstr in(const char* text) { return text ? Fstr(text) : Fstr(" "); }

// Runs a body on the result buffer as a field of capacity - 1 characters; on success the
// result ends with a NUL at the length the body gave.
template <typename Body>
int32_t into(char* result, int32_t capacity, Body body) {
  // With no room even for the NUL, nothing is written and the body isn't run; the caller gets -1.
  if (!result || capacity < 1) return -1;
  // One byte is kept back for the NUL: a capacity of 81 gives the body a field of 80 characters.
  const int32_t room = capacity - 1;
  Fstr field(result, room);
  // The length starts at the whole field, so a body that reports success without setting it keeps
  // every character of the field.
  int32_t length = room, status = 0;
  body(field, length, status);
  // A nonzero status leaves an empty string, whatever the body wrote. The clamp keeps the NUL
  // inside the buffer: with a room of 80, a length of 95 puts it at index 80, the last byte, and a
  // negative length at index 0.
  result[status == 0 ? std::clamp(length, 0, room) : 0] = '\0';
  return status;
}

}  // namespace

int32_t funmodC(const char* integer1, const char* integer2, char* result, int32_t capacity) {
  // The lambda captures by reference, which holds because the body runs before the call returns.
  // The input fields are made only after the buffer check has passed. The other adapters follow
  // the same pattern.
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNMOD(in(integer1), in(integer2), r, n, st); });
}

int32_t funrndC(const char* number, char* result, int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNRND(in(number), r, n, st); });
}

int32_t funtctC(const char* number, char* result, int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNTCT(in(number), r, n, st); });
}

int32_t funtypC(const char* text, char* result, int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNTYP(in(text), r, n, st); });
}

int32_t funmt2C(int32_t code, const char* number1, const char* number2, char* result, int32_t capacity) {
  return into(result, capacity,
              [&](Fstr r, int32_t& n, int32_t& st) { FUNMT2(code, in(number1), in(number2), r, n, st); });
}

int32_t funanrC(const char* angle, char* result, int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNANR(in(angle), r, n, st); });
}

// A missing argument reaches the body as one blank, just like an argument that is blank, so
// `count` is what tells the body how many of the four were given.
int32_t funxy2C(int32_t code, const char* a1, const char* a2, const char* a3, const char* a4, int32_t count,
                char* result, int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) {
    FUNXY2(code, in(a1), in(a2), in(a3), in(a4), count, r, n, st);
  });
}

int32_t funclcC(const char* expression, char* result, int32_t capacity) {
  // The field is made once, outside the lambda, because the body takes both the text and its
  // length. For a null expression that is the one-blank field and its length.
  const Fstr e = in(expression);
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNCLC(e, e.len(), r, n, st); });
}

int32_t fundirC(const char* file, char* result, int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNDIR(in(file), r, n, st); });
}

int32_t funentC(const char* file, const char* option1, const char* option2, int32_t count, char* result,
                int32_t capacity) {
  return into(result, capacity,
              [&](Fstr r, int32_t& n, int32_t& st) { FUNENT(in(file), in(option1), in(option2), count, r, n, st); });
}

int32_t funpthC(const char* file, const char* option, int32_t count, char* result, int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNPTH(in(file), in(option), count, r, n, st); });
}

int32_t funjoinC(const char* object1, const char* object2, const char* option, int32_t count, char* result,
                 int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) {
    FUNJOIN(in(object1), in(object2), in(option), count, r, n, st);
  });
}

int32_t funcopC(const char* from, const char* to, const char* option, int32_t count, char* result,
                int32_t capacity) {
  return into(result, capacity,
              [&](Fstr r, int32_t& n, int32_t& st) { FUNCOP(in(from), in(to), in(option), count, r, n, st); });
}

int32_t funrenC(const char* from, const char* to, const char* option, int32_t count, char* result,
                int32_t capacity) {
  return into(result, capacity,
              [&](Fstr r, int32_t& n, int32_t& st) { FUNREN(in(from), in(to), in(option), count, r, n, st); });
}

int32_t funscrC(char** list, int32_t count, char* result, int32_t capacity) {
  // The block must outlive the call below, since the body reads its fields directly. It sets the
  // common width from the list, so each text starts a multiple of `width` characters from the
  // first.
  FieldBlock block(list, count);
  return into(result, capacity,
              [&](Fstr r, int32_t& n, int32_t& st) { FUNSCR(block.fields, block.width, count, r, n, st); });
}

int32_t funsorC(char** list, int32_t count, char* result, int32_t capacity) {
  FieldBlock block(list, count);
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) {
    // The body also gets each text's own length, which the blank padding no longer shows.
    FUNSOR(block.fields, block.width, block.lengths, count, r, n, st);
  });
}

int32_t funtskC(const char* program, const char* arguments, char* result, int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNTSK(in(program), in(arguments), r, n, st); });
}

int32_t funlcsC(const char* text, char* result, int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNLCS(in(text), r, n, st); });
}

int32_t funucsC(const char* text, char* result, int32_t capacity) {
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNUCS(in(text), r, n, st); });
}

int32_t fununqC(const char* text, char* result, int32_t capacity) {
  const Fstr t = in(text);
  return into(result, capacity, [&](Fstr r, int32_t& n, int32_t& st) { FUNUNQ(t, t.len(), r, n, st); });
}

namespace {

// ---- The evaluator's bodies ----------------------------------------------------------------
// The result buffer holds kResultMax + 1 bytes and `length` is kResultMax on entry.

const char* opt(const ArgVector& a, int32_t k) { return k < a.count ? a.argv[k] : nullptr; }

// Passes the status on and, on success, measures the result up to the NUL that the adapter placed.
// On failure `length` keeps its entry value, so callers must look at the status before they use
// it.
void finish(int32_t st, char* result, int32_t& length, int32_t& status) {
  status = st;
  if (st == 0) length = static_cast<int32_t>(std::strlen(result));
}

void mod_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  // `n` is still the entry length here, so `n + 1` is the full buffer size with the NUL. The
  // adapter call is evaluated as an argument, before `finish` replaces `n` by the length of the
  // result.
  finish(funmodC(a.argv[0], a.argv[1], r, n + 1), r, n, st);
}

// [ROUND] and [TRUNCATE]: a value outside the 32-bit range is the numeric overflow.
void integer_body(const int32_t& code, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  // Both codes are registered to this body: 29 rounds and 28 takes the other branch and truncates.
  int32_t s = code == 29 ? funrndC(a.argv[0], r, n + 1) : funtctC(a.argv[0], r, n + 1);
  // Only status 2 is translated, to -6; 0 and the other failures go on unchanged.
  finish(s == 2 ? -6 : s, r, n, st);
}

void type_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  finish(funtypC(a.argv[0], r, n + 1), r, n, st);
}

void pair_body(const int32_t& code, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  // Function codes 46, 37 and 38 become the operation codes 1, 2 and 3 of the body. The last
  // branch takes whatever is left, so another code registered here would silently run as 3.
  const int32_t op = code == 46 ? 1 : code == 37 ? 2 : 3;
  finish(funmt2C(op, a.argv[0], a.argv[1], r, n + 1), r, n, st);
}

void angrad_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  finish(funanrC(a.argv[0], r, n + 1), r, n, st);
}

void xy_body(const int32_t& code, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  // Code 54 becomes 1 and 55 becomes 2. `opt` gives null for positions at or past `a.count`, so
  // the argument vector isn't read beyond its end and the adapter turns the gap into a blank.
  finish(funxy2C(code == 54 ? 1 : 2, opt(a, 0), opt(a, 1), opt(a, 2), opt(a, 3), a.count, r, n + 1), r, n, st);
}

void calc_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  finish(funclcC(a.argv[0], r, n + 1), r, n, st);
}

void dir_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  finish(fundirC(a.argv[0], r, n + 1), r, n, st);
}

void entry_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  // The quotes come off first, because both the blank test and the body work on the bare name.
  evl_UnquoteArg(a.argv[0]);
  if (evl_Blank(a.argv[0])) {
    // A blank name answers with a quoted blank, and the body isn't called. Four bytes are copied,
    // the three characters and the NUL, while the length counts only three.
    std::memcpy(r, "' '", 4);
    n = 3;
    st = 0;
    return;
  }
  finish(funentC(a.argv[0], opt(a, 1), opt(a, 2), a.count, r, n + 1), r, n, st);
}

void path_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  // The name goes on as it stands, without the unquoting that `entry_body` does.
  finish(funpthC(a.argv[0], opt(a, 1), a.count, r, n + 1), r, n, st);
}

// [COPY], [JOINFILE], [RENAME]: the two names unquoted.
void names_body(const int32_t& code, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  // Both names are unquoted before the choice of function, so the three codes treat them alike;
  // the option is passed as it is.
  evl_UnquoteArg(a.argv[0]);
  evl_UnquoteArg(a.argv[1]);
  int32_t s = 0;
  if (code == 76) s = funcopC(a.argv[0], a.argv[1], opt(a, 2), a.count, r, n + 1);
  else if (code == 77) s = funjoinC(a.argv[0], a.argv[1], opt(a, 2), a.count, r, n + 1);
  else s = funrenC(a.argv[0], a.argv[1], opt(a, 2), a.count, r, n + 1);
  finish(s, r, n, st);
}

void scratch_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  finish(funscrC(a.argv, a.count, r, n + 1), r, n, st);
}

void case_body(const int32_t& code, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  finish(code == 68 ? funlcsC(a.argv[0], r, n + 1) : funucsC(a.argv[0], r, n + 1), r, n, st);
}

void sort_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  // Each text must be unquoted before `funsorC` builds its field block, as the widths, the lengths
  // and the sorting itself would otherwise include the quotes.
  for (int32_t i = 0; i < a.count; ++i) evl_UnquoteArg(a.argv[i]);
  finish(funsorC(a.argv, a.count, r, n + 1), r, n, st);
}

// [TASK]: the argument string unquoted; the body's failures are the evaluator's [TASK] ones.
void task_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  evl_UnquoteArg(a.argv[1]);
  const int32_t s = funtskC(a.argv[0], a.argv[1], r, n + 1);
  // Status 2 becomes -10 and every other failure -8, including the -1 that the adapter gives for
  // an unusable buffer.
  finish(s == 0 ? 0 : s == 2 ? -10 : -8, r, n, st);
}

}  // namespace

// Ties function codes to bodies. Several codes share one body, which tells them apart by the code
// it receives, so a code added to a shared body also needs its own case there.
void evl_register_library() {
  set_function_body(1, mod_body);
  set_function_body(28, integer_body);
  set_function_body(29, integer_body);
  set_function_body(49, type_body);
  set_function_body(37, pair_body);
  set_function_body(38, pair_body);
  set_function_body(46, pair_body);
  set_function_body(53, angrad_body);
  set_function_body(54, xy_body);
  set_function_body(55, xy_body);
  set_function_body(20, calc_body);
  set_function_body(14, dir_body);
  set_function_body(15, entry_body);
  set_function_body(16, path_body);
  set_function_body(76, names_body);
  set_function_body(77, names_body);
  set_function_body(78, names_body);
  set_function_body(79, scratch_body);
  set_function_body(68, case_body);
  set_function_body(85, case_body);
  set_function_body(86, sort_body);
  set_function_body(63, task_body);
  evl_register_numbers();
  evl_register_helper();
  evl_register_datasets();
  evl_register_items();
  evl_register_listitem();
  evl_register_listings();
  evl_register_choice();
  form_register_checks();
  // `h` is a reference, so the assignments change the shared hooks themselves. The expression hook
  // gets the fixed-field body directly rather than `funclcC`, so its callers pass fields and a
  // length.
  Hooks& h = hooks;
  h.expression = FUNCLC;
  h.date_text = date_text;
}

}  // namespace qex

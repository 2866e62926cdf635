// The function helper: option lists, the message switch and the result step around the bodies
// of [TRIM], [DATE], [QUERY], [RESPONSE], [GETCHAR], [OPEN], [MENU], [RADANG], [DELETE] and
// the choice functions; and its binding.
#include "qex/evlhlp.h"

#include "evlint.h"
#include "body.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/mesonf.h"
#include "mobase/text.h"
#include "mobase/tty.h"
#include "qex/entry.h"
#include "qex/envfile.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/thrsys.h"
#include "qex/evl.h"
#include "qex/evltext.h"
#include "qex/funterm.h"
#include "qex/qexmsg.h"
#include "qex/secret.h"
#include "qex/services.h"
#include "qex/smgsys.h"
#include "qex/srcsys.h"
#include "qex/symtab.h"
#include "qex/userfile.h"

namespace qex {

namespace {

// Runs functions that take option words, prompt the user or offer a list. evlhlpC turns the
// argument vector into fixed-width fields, EVLHLP bounds the capacity and dispatches on the
// function code, and the chosen body checks its arguments before calling the routine that does the
// work. Several bodies finish in result_step, which keeps the value a single word in the line. A
// wrong number of arguments gives -2, and a rejected argument usually gives its own number. A
// choice function must be installed with set_choice_function before its code can be dispatched.
constexpr int32_t kMenuName = 128;

// The helper's own state: the menu file that [MENU] left on display (the menu-up flag and
// its identifier live in the interpreter's state, which travels with the session), the busy
// flag of its screen-menu calls, and the installed choice functions.
struct HelperBlock {
  Ftext<kMenuName> menu_name;
  int32_t busy = 0;
  // Indexed directly by the function code; set_choice_function refuses codes below 1, so slot 0
  // stays empty.
  ChoiceFunction choice[kFunctionCodes + 1];
};

HelperBlock& helper() {
  // Built on first use, so installing choice functions does not depend on the order of static
  // initialisation.
  static HelperBlock block;
  return block;
}

// The messages on around a body that prompts, whatever &MESSAGES set; put back afterwards.
class MessagesOn {
 public:
  // Both switches are sampled once, so the destructor undoes exactly what was done here even if
  // the body changes the flags meanwhile.
  MessagesOn() : off_(line_block.messages_off != 0), all_(entry_block.messages_all != 0) {
    if (off_) {
      int32_t inform = 0, warn = 0;
      // The word obtained here goes into both MESONF calls, so that entry and exit differ only in
      // the two switches.
      MESONG(inform, warn, word_);
      MESONF(1, 1, word_);
    }
    if (all_) MESON();
  }
  ~MessagesOn() {
    if (off_) MESONF(0, 0, word_);
    if (all_) MESOFF(1);
  }
  // A copy would run the restoring destructor a second time.
  MessagesOn(const MessagesOn&) = delete;
  MessagesOn& operator=(const MessagesOn&) = delete;

 private:
  bool off_, all_;
  int32_t word_ = 0;
};

// The result step: an empty result becomes "' '"; a result with a blank outside its quoted
// parts is quoted as one word (quotes inside doubled). Status -1 when that does not fit.
void result_step(Fstr result, int32_t capacity, int32_t& length, int32_t& status) {
  if (length <= 0) {
    // A quoted blank keeps an empty value visible as one word instead of letting it vanish from
    // the line.
    result.sub(0, capacity).set("' '");
    length = 3;
    return;
  }
  const std::string_view t = result.all().substr(0, static_cast<size_t>(length));
  bool blank = false;
  // The index moves inside the body because a closed quoted part is jumped as a whole. For 'a b'c
  // it goes from 0 to 5 and finds no blank, so the text stays as it is; for a 'b' the blank at
  // index 1 ends the scan and the text is quoted.
  for (size_t i = 0; i < t.size() && !blank;) {
    if (t[i] == '\'') {
      // A quoted part; an unclosed one leaves the rest as plain text.
      size_t j = i + 1;
      for (; j < t.size(); ++j) {
        if (t[j] != '\'') continue;
        // Two quotes in a row stand for one quote inside the part, so both are passed without
        // ending it.
        if (j + 1 < t.size() && t[j + 1] == '\'') {
          ++j;
          continue;
        }
        break;
      }
      if (j < t.size()) {
        i = j + 1;
        continue;
      }
      ++i;
      continue;
    }
    blank = evl_IsBlankChar(t[i]);
    ++i;
  }
  if (!blank) return;
  // The view t lies in the very field that evl_Quote writes, so the source has to be copied first.
  std::string copy(t);
  int32_t n = capacity;
  evl_Quote(Fstr(copy), static_cast<int32_t>(copy.size()), result.sub(0, capacity), n, status);
  // When quoting fails, the length is 0 and the status from evl_Quote tells the caller why.
  length = status == 0 ? n : 0;
}

// ---- The functions -------------------------------------------------------------------------

struct Call {
  // Borrowed from the caller and writable, because unquote changes the fields in place.
  char* arguments;
  int32_t width;
  const int32_t* lengths;
  int32_t count;
  Fstr arg(int32_t k) const {
    // The length is clamped to the field, but k is not checked: callers must compare it with count
    // first.
    return Fstr(arguments + static_cast<size_t>(k) * static_cast<size_t>(width), std::clamp(lengths[k], 0, width));
  }
  // Removes one level of quotes from argument k in place; false when it does not fit.
  bool unquote(int32_t k, int32_t& n) const {
    int32_t st = 0;
    n = width;
    // The output starts where the input does and may fill the whole field. The lengths array keeps
    // the old value, so after this call the text must be taken with n and not through arg(k).
    FUNUNQ(arg(k), lengths[k], Fstr(arguments + static_cast<size_t>(k) * static_cast<size_t>(width), width), n, st);
    return st == 0;
  }
};

void trim(const Call& c, Fstr result, int32_t capacity, int32_t& length, int32_t& status) {
  if (c.count < 1 || c.count > 3) {
    status = -2;
    return;
  }
  // The status is set to the argument's number before the check, so a bare return reports that
  // argument.
  status = 1;
  int32_t n = 0;
  if (!c.unquote(0, n)) return;
  const Fstr text(c.arguments, n);
  // An empty text is answered before the options are looked at, so a bad option goes unreported
  // here.
  if (n == 0) {
    result.sub(0, capacity).set("' '");
    length = 3;
    status = 0;
    return;
  }
  int32_t mode = 1;
  if (c.count >= 2) {
    const Fstr a2 = c.arg(1);
    // A blank second argument selects mode 2, whereas an omitted one keeps mode 1. The position in
    // the list is the mode: "-R" gives 3.
    mode = a2.blank() ? 2 : option_of(a2, "-BOTH -LEFT -RIGHT", 6, 3);
    if (mode == 0) {
      status = 2;
      return;
    }
  }
  Fstr trim_char(" ");
  if (c.count == 3) {
    status = 3;
    int32_t k = 0;
    if (!c.unquote(2, k)) return;
    // An empty third argument leaves the blank as trim character; otherwise the unquoted text is
    // read from the third field, two widths into the block.
    if (k > 0) trim_char = Fstr(c.arguments + 2 * static_cast<size_t>(c.width), k);
  }
  length = capacity;
  FUNTRM(text, mode, trim_char, result, length, status);
  if (status == 0) result_step(result, capacity, length, status);
}

void date(const Call& c, Fstr result, int32_t& length, int32_t& status) {
  // Twenty entries of eight characters; names that fill all eight have no separator. The position
  // is the number given to FUNDAT, so the order must be kept: -TAG is 14.
  static const char kForms[] =
      "-DEFAULT-FULL   -USA    -UFULL  -VFULL  -DAY    -MONTH  -YEAR   -VIS    -TIME   "
      "-AMPM   -DOW    -CAL    -TAG    -FTAG   -VMSDATE-VMSTIME-VMSFULL-QIRO   -DFMT   ";
  if (c.count > 1) {
    status = -2;
    return;
  }
  int32_t option = 1;
  if (c.count == 1 && !c.arg(0).blank()) {
    option = option_of(c.arg(0), kForms, 8, 20);
    if (option == 0) {
      status = 1;
      return;
    }
  }
  // The text goes back as FUNDAT wrote it, without result_step.
  FUNDAT(option, result, length, status);
}

// [QUERY]: the yes/no question of the interpreter; the end of input ends the command.
void query(const Call& c, Fstr result, int32_t capacity, int32_t& length, int32_t& status) {
  MessagesOn on;
  if (c.count < 1 || c.count > 2) {
    status = -2;
    return;
  }
  // The count of input ends is compared around the question, so an end of input is noticed
  // whatever status FUNQRY returns.
  const int32_t ends = TTENDS();
  FUNQRY(c.arg(0), c.count == 2 ? c.arg(1) : Fstr(" "), result.sub(0, capacity), length, status);
  if (TTENDS() != ends) {
    meschrC("[QUERY]", -1);
    errorC("End of input while %1% waited for an answer", -1);
    status = 99;
    return;
  }
  if (status == 0) result_step(result, capacity, length, status);
}

void response(const Call& c, Fstr result, int32_t capacity, int32_t& length, int32_t& status) {
  MessagesOn on;
  if (c.count < 1 || c.count > 3) {
    status = -2;
    return;
  }
  int32_t echo = 1;
  Fstr dflt(" ");
  if (c.count == 2) {
    // With two arguments the second is either the switch or the default. A default that reads
    // "-NOECHO" is therefore possible only in the three-argument form, where the switch must come
    // last.
    if (same_word(c.arg(1).trim(), "-NOECHO")) echo = 0;
    else dflt = c.arg(1);
  } else if (c.count == 3) {
    if (!same_word(c.arg(2).trim(), "-NOECHO")) {
      status = 3;
      return;
    }
    dflt = c.arg(1);
    echo = 0;
  }
  length = capacity;
  FUNRSP(c.arg(0), dflt, echo, result, length, status);
  if (status != 0) return;
  result_step(result, capacity, length, status);
  // A typed answer as the line will carry it (FUNRSP noted it as typed) is kept from the
  // line's displays too; the default is no secret.
  if (status == 0 && !echo) {
    const std::string_view r = result.all().substr(0, static_cast<size_t>(length));
    // The comparison is made after result_step, where a blank default has become a quoted blank,
    // hence that form on the right.
    if (r != (dflt.blank() ? std::string_view("' '") : dflt.trim())) secret_note(r);
  }
}

void getchar_(const Call& c, Fstr result, int32_t capacity, int32_t& length, int32_t& status) {
  MessagesOn on;
  if (c.count < 1 || c.count > 2) {
    status = -2;
    return;
  }
  Fstr dflt(" ");
  if (c.count == 2) {
    const Fstr d = c.arg(1);
    int32_t chars = 0;
    // Below 1, one byte is one character. Otherwise a single character may take several bytes, so
    // characters are counted instead of the field length.
    const int32_t cls = EUCCHK();
    if (cls < 1) {
      chars = d.len();
      if (chars != 1) {
        status = 2;
        return;
      }
    } else {
      evl_MbLengthF(d, d.len(), cls, chars);
      if (chars >= 2) {
        status = 2;
        return;
      }
    }
    dflt = d;
  }
  length = capacity;
  FUNGCH(c.arg(0), dflt, result, length, status);
  if (status == 0) result_step(result, capacity, length, status);
}

void open(const Call& c, Fstr result, int32_t capacity, int32_t& length, int32_t& status) {
  if (c.count != 3) {
    status = -2;
    return;
  }
  const Fstr var = c.arg(1);
  // A quoted string is no variable name (a reserved symbol of one, or the string itself).
  int32_t number = 0;
  SYMQSC(var, var.len(), number);
  // The name is checked before QEXUOP runs, so a rejected name leaves no file opened.
  if (number != 0 || (var.len() > 0 && var[0] == '\'')) {
    queue_value(var.trim());
    QEXMSG(2, Fstr("Invalid variable name:  %1%"));
    status = 99;
    return;
  }
  const int32_t mode = option_of(c.arg(2), "-READ   -WRITE  -APPEND ", 8, 3);
  if (mode == 0) {
    status = 3;
    return;
  }
  length = capacity;
  int32_t st = 0;
  QEXUOP(c.arg(0), mode, result, length, st);
  // Zero and codes above 99 are outcomes for the calling line: the number goes into the variable
  // as text and the function succeeds. Other codes become the function's status and leave the
  // variable alone. For example, 102 sets the variable to "102" with status 0, while 1 returns
  // status 1.
  if (st == 0 || st > 99) {
    char word[16];
    const int32_t n = std::snprintf(word, sizeof word, "%d", st);
    SYMSET(var, Fstr(word, n), n);
    status = 0;
    return;
  }
  status = st;
}

void radang(const Call& c, Fstr result, int32_t capacity, int32_t& length, int32_t& status) {
  if (c.count < 1 || c.count > 3) {
    status = -2;
    return;
  }
  int32_t unit = 1, style = 0;
  if (c.count >= 2) {
    // The position is the unit number, with 1 also the default. "-D" and "-G" each fit two words,
    // so they are ambiguous and give status 2.
    unit = option_of(c.arg(1), "-DD   -DMS  -GRAD -GCC  ", 6, 4);
    if (unit == 0) {
      status = 2;
      return;
    }
  }
  if (c.count == 3) {
    // Style stays 0 when the argument is omitted, which tells FUNRAN apart from the four named
    // styles; "-AZ" gives 3.
    style = option_of(c.arg(2), "-BEARING  -NBEARING -AZIMUTH  -SAZIMUTH ", 10, 4);
    if (style == 0) {
      status = 3;
      return;
    }
  }
  length = capacity;
  FUNRAN(c.arg(0), unit, style, result, length, status);
}

void delete_(const Call& c, Fstr result, int32_t capacity, int32_t& length, int32_t& status) {
  if (c.count < 1 || c.count > 2) {
    status = -2;
    return;
  }
  int32_t kind = 1;
  if (c.count == 2) {
    // Without an option the kind is 1, the same as -FILE; the other kinds must be asked for by
    // name.
    kind = option_of(c.arg(1), "-FILE     -DIRECTORY-WORKSPACE-QIRO     ", 10, 4);
    if (kind == 0) {
      status = 2;
      return;
    }
  }
  int32_t st = 0;
  FUNDEL(c.arg(0), kind, st);
  // A failed deletion is a value and not a status, so the calling line continues and can test for
  // "100".
  const char* answer = st == 0 ? "0" : "100";
  result.sub(0, capacity).set(answer);
  length = static_cast<int32_t>(std::strlen(answer));
  status = 0;
}

// [MENU]: a menu of a menu file put up for the function and read for one pick.
void menu(const Call& c, Fstr result, int32_t capacity, int32_t& length, int32_t& status) {
  SourceBlock& s = source_block;
  LineBlock& l = line_block;
  HelperBlock& h = helper();
  int32_t st = 0;
  if (!QEXOKT(st)) {
    status = 99;
    return;
  }
  if (c.count < 1 || c.count > 4) {
    status = -2;
    return;
  }
  static const char kOptions[] =
      "-PULLDOWN -SIDEBAR  -MATRIX   -KEY      -FORCE    -NOCLEAR  -CLEAR    -FORM     -POSITION ";
  status = 0;
  bool force = false, no_clear = false, clear = false;
  int32_t kind = 0;
  // Taken once at entry, because it decides both whether the menu may stay up and what take_down
  // restores.
  const bool menu_source = s.qalpha != 0;
  // Ends the function's menu and clears its flag. A line that did not come from a menu only has
  // the shown depth updated; otherwise the screen settings and the line's own menu are set up
  // again.
  auto take_down = [&] {
    h.busy = 1;
    hooks.menu_end(hand_over.menu_function_id, 1);
    h.busy = 0;
    l.menu_function = 0;
    if (!menu_source) {
      s.menu_shown = s.depth;
      return;
    }
    // The menu that the line came from goes up again.
    SMGMNA(s.posary.data(), s.sizary.data(), s.stripe);
    ThreadTable& t = thread_table;
    Ftext<kThreadName> thread;
    // Thread numbers start at 1, so the name is at curthr - 1; with no current thread it stays
    // blank.
    if (t.curthr > 0) thread = t.name[static_cast<size_t>(t.curthr - 1)];
    int32_t id = s.menuid, again = 0;
    SMGMNI(id, s.filnam, thread, s.filtyp - 20, 0, 0, 0, again);
    if (again != 0) {
      queue_value(s.filnam.trim());
      QEXMSG(2, Fstr("Unable to re-initialize menu %1%"));
    }
  };
  if (c.count == 1) {
    if (same_word(c.arg(0).trim(), "-CLEAR")) {
      // Clearing fails with status 1 unless an earlier call left a menu up.
      status = 1;
      if (!l.menu_function) return;
      status = 0;
      clear = true;
    }
  } else {
    status = 2;
    const int32_t o = option_of(c.arg(1), kOptions, 10, 9);
    if (o == 0) return;
    // Positions 1 to 4 serve directly as the menu kind. -FORM, position 8, becomes 7, while
    // -FORCE, -NOCLEAR and -POSITION leave the kind at 0.
    kind = o;
    if (o == 5) {
      force = true;
      kind = 0;
    } else if (o == 6) {
      no_clear = true;
      kind = 0;
    } else if (o == 7) {
      // Status is still 2 here: -CLEAR is accepted only as the sole argument.
      return;
    } else if (o == 8) {
      kind = 7;
    } else if (o == 9) {
      kind = 0;
      if (c.count != 4) {
        status = -2;
        return;
      }
      int32_t x = 0, y = 0;
      status = 3;
      DECINT(c.arg(2), c.arg(2).len(), x, st);
      if (st != 0) return;
      status = 4;
      DECINT(c.arg(3), c.arg(3).len(), y, st);
      if (st != 0) return;
      const int32_t position[7] = {5, 0, 0, 0, 0, 0, 0}, size[3] = {1, 0, 0};
      SMGMNA(position, size, Fstr(" "));
    }
    if (o != 9 && c.count == 3) {
      status = 3;
      // With three arguments the second must name a kind, so -FORCE followed by -NOCLEAR gives
      // status 3.
      if (kind == 0) return;
      if (same_word(c.arg(2).trim(), "-FORCE")) force = true;
      else if (same_word(c.arg(2).trim(), "-NOCLEAR")) no_clear = true;
      else return;
    } else if (o != 9 && c.count == 4) {
      status = 3;
      // With four arguments the order is fixed: -FORCE third, -NOCLEAR fourth.
      if (!same_word(c.arg(2).trim(), "-FORCE")) return;
      force = true;
      status = 4;
      if (!same_word(c.arg(3).trim(), "-NOCLEAR")) return;
      no_clear = true;
    }
    status = 0;
  }
  if (!clear) {
    Ftext<kMenuName> found;
    SRCFND(found, c.arg(0), 2);
    status = 1;
    if (found.f().blank()) return;
    status = 0;
    // Start-up is skipped only when a function menu is up and its stored name equals the file
    // found.
    if (!(l.menu_function && found.trim() == h.menu_name.trim())) {
      // Before a new menu starts, the interpreter's own menu at this depth and any earlier
      // function menu are ended.
      if (s.depth >= s.menu_start) hooks.menu_end(s.menuid, 0);
      if (l.menu_function) hooks.menu_end(hand_over.menu_function_id, 0);
      h.busy = 1;
      SMGMNA(s.posary.data(), s.sizary.data(), Fstr(" zem "));
      int32_t id = hand_over.menu_function_id, started = 0;
      SMGMNI(id, found, Fstr("FUNCTION"), kind, 0, force ? 1 : 0, 0, started);
      hand_over.menu_function_id = id;
      h.busy = 0;
      if (started == -10) {
        QEXMSG(2, Fstr("Terminal type has not been set with the &TERMINAL directive"));
      } else if (started != 0) {
        // A failed start is blamed on the menu file when it was the sole argument or the code is
        // -1 or -2, and otherwise on the option. With -KEY, a code of -3 gives status 2.
        status = c.count == 1 || started == -1 || started == -2 ? 1 : 2;
        return;
      }
    }
    {
      MessagesOn on;
      h.busy = 1;
      int32_t picked = 0, got = 0;
      const int32_t id = hand_over.menu_function_id;
      // An answer of -99 without an error is not taken as a pick, so the menu is read again.
      do {
        SMGMNG(1, &id, picked, result.sub(0, capacity), got, st);
      } while (st == 0 && picked == -99);
      h.busy = 0;
      length = got;
    }
    if (st != 0) {
      status = 1;
      return;
    }
  }
  // -NOCLEAR is honoured only when the line did not come from a menu, since that menu has to go
  // back up. The flag set here lets a later call reuse the menu or clear it.
  if (no_clear && !menu_source) {
    h.menu_name.f().set(c.arg(0).trim());
    l.menu_function = 1;
  } else {
    take_down();
  }
  if (clear) {
    result.sub(0, capacity).set(" ");
    length = 1;
  }
  status = 0;
}

void choice(int32_t code, const Call& c, Fstr result, int32_t capacity, int32_t& length, int32_t& status) {
  const ChoiceFunction& f = helper().choice[code];
  // Codes 97 and 99 take exactly one argument, and code 60 below needs at least one; other count
  // checks are left to the installed parser.
  if ((code == 97 || code == 99) && c.count != 1) {
    status = -2;
    return;
  }
  if (code == 60 && c.count == 0) {
    status = -2;
    return;
  }
  // The parser is optional and runs before the check for a usable terminal, so argument errors are
  // reported first. The presenter then receives the same argument block.
  if (f.parse) {
    f.parse(code, c.arguments, c.width, c.lengths, c.count, status);
    if (status != 0) return;
  }
  int32_t st = 0;
  if (!QEXOKT(st)) {
    status = 99;
    return;
  }
  {
    // The inner scope puts the message switches back before the result is quoted.
    MessagesOn on;
    length = capacity;
    status = 0;
    f.present(code, c.arguments, c.width, c.lengths, c.count, result, length, status);
  }
  // A pick of nothing comes back with length 0 and becomes a quoted blank here.
  if (status == 0) result_step(result, capacity, length, status);
}

}  // namespace

void EVLHLP(const int32_t& code, char* arguments, const int32_t& width, const int32_t* lengths,
            const int32_t& count, Fstr result, int32_t& length, int32_t& status) {
  // The incoming length is a capacity; it is held between 0 and the field's size before a body
  // uses it.
  const int32_t capacity = std::clamp(length, 0, result.len());
  const Call c{arguments, std::max(width, 1), lengths, count};
  status = 0;
  switch (code) {
    case 11: return trim(c, result, capacity, length, status);
    case 17:
      length = capacity;
      return date(c, result, length, status);
    case 18:
      length = capacity;
      return query(c, result, capacity, length, status);
    case 19: return response(c, result, capacity, length, status);
    case 23: return getchar_(c, result, capacity, length, status);
    case 24: return open(c, result, capacity, length, status);
    case 34: return menu(c, result, capacity, length, status);
    case 52: return radang(c, result, capacity, length, status);
    case 56: return delete_(c, result, capacity, length, status);
    default:
      // The range test comes first because the code indexes the table; a code with no presenter
      // ends as -9.
      if (code >= 1 && code <= kFunctionCodes && helper().choice[code].present) {
        return choice(code, c, result, capacity, length, status);
      }
      status = -9;
  }
}

int32_t evlhlpC(int32_t code, ArgVector& args, int32_t count, char* result, int32_t* length) {
  // The fields must last until EVLHLP returns, since the bodies read and unquote them in place.
  FieldBlock block(args.argv, count);
  int32_t n = *length, status = 0;
  EVLHLP(code, block.fields, block.width, block.lengths, count, Fstr(result, *length), n, status);
  if (status == 0) {
    *length = std::clamp(n, 0, *length);
    // The terminator goes just after the text, so the buffer needs one byte more than the capacity
    // passed in. On failure the caller's length is left unchanged.
    result[*length] = '\0';
  }
  return status;
}

namespace {

// Adapts evlhlpC to the function-body signature; one body serves every code because the code is
// passed along.
void helper_body(const int32_t& code, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  status = evlhlpC(code, a, a.count, result, &length);
}

}  // namespace

void set_choice_function(int32_t code, const ChoiceFunction& f) {
  if (code < 1 || code > kFunctionCodes) return;
  // The entry is stored before the body is registered, so a dispatched code finds its presenter.
  // An entry without a presenter removes the body again.
  helper().choice[code] = f;
  set_function_body(code, f.present ? helper_body : nullptr);
}

void evl_register_helper() {
  // These are the codes with their own case in EVLHLP; a new case there must be added here too, or
  // its function has no body.
  for (int32_t code : {11, 17, 18, 19, 23, 24, 34, 52, 56}) set_function_body(code, helper_body);
}

}  // namespace qex

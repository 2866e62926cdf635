// The terminal, date and text bodies: [GETCHAR], [RESPONSE], [DATE], [TRIM], [LOCASE],
// [UPCASE], and the unquoting routine.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "mobase/base.h"
#include "mobase/date.h"
#include "mobase/dte.h"
#include "mobase/i18n.h"
#include "mobase/mes.h"
#include "mobase/text.h"
#include "mobase/textfn.h"
#include "mobase/tty.h"
#include "mobase/watch.h"
#include "qex/hooks.h"
#include "qex/entry.h"
#include "qex/evltext.h"
#include "body.h"
#include "qex/funterm.h"
#include "qex/secret.h"
#include "qex/tok.h"

namespace qex {

namespace {

// Also the size limit of a [RESPONSE] prompt and of the text that FUNTRM looks at.
constexpr int32_t kUnquoteMax = 1024;  // the unquoted text is built in this many characters
constexpr int32_t kKeyPrompt = 128;
constexpr int32_t kAnswerMax = 1024;
constexpr int32_t kHiddenMax = 128;  // "#" marks of an answer read without echo

// Monday comes first, so a weekday number from 1 to 7 is used less one.
const char* const kWeekdays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char kMonthCodes[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// Sends the answer to ECHLIN between marks: "yes" becomes "|>> yes <<|", and an empty answer
// becomes "|>><<|" with no blanks inside.
void record(std::string_view answer) {
  const std::string r = answer.empty() ? std::string("|>><<|") : "|>> " + std::string(answer) + " <<|";
  ECHLIN(Fstr(r), static_cast<int32_t>(r.size()));
}

// The end of input at a prompt of a function ends the command "ERROR": a reply loop never
// waits on an input that has ended. Should the exit routine come back, the call fails as
// reported (status 99).
void input_ended(const char* function, int32_t& status) {
  // Supplies the function name that stands for %1% in the next message, so it must come before
  // errorC.
  meschrC(function, -1);
  errorC("End of input while %1% waited for an answer", -1);
  status = 99;
}

}  // namespace

void FUNUQ2(Fstr text, const int32_t& text_length, Fstr out, const int32_t& capacity, int32_t& length) {
  // Both the caller's capacity and the real size of out bound the scan; a negative capacity counts
  // as zero.
  const int32_t room = std::clamp(capacity, 0, out.len());
  const size_t n = evl_UnquoteScan(text.all().substr(0, static_cast<size_t>(std::clamp(text_length, 0, text.len()))),
                                   out.data(), static_cast<size_t>(room));
  length = static_cast<int32_t>(std::min(n, static_cast<size_t>(room)));
}

// On entry length is the room in out, on return the length of the text. The text is built in a
// local buffer first, so when it does not fit, status is -1 and both out and length keep their
// values.
void FUNUNQ(Fstr text, const int32_t& text_length, Fstr out, int32_t& length, int32_t& status) {
  char built[kUnquoteMax];
  int32_t n = 0;
  FUNUQ2(text, text_length, Fstr(built), kUnquoteMax, n);
  const int32_t capacity = std::clamp(length, 0, out.len());
  if (n > capacity) {
    status = -1;
    return;
  }
  out.sub(0, capacity).set(std::string_view(built, static_cast<size_t>(n)));
  length = n;
  status = 0;
}

void FUNGCH(Fstr prompt, Fstr dflt, Fstr result, int32_t& length, int32_t& status) {
  // Without room for one character nothing is prompted or read.
  if (std::min(length, result.len()) < 1) {
    status = -1;
    return;
  }
  // The two extra places take the ": " added after a prompt of up to 128 characters, which ends at
  // text[129] at most.
  char text[kKeyPrompt + 2];
  int32_t n = kKeyPrompt;
  FUNUNQ(prompt, prompt.len(), Fstr(text, kKeyPrompt), n, status);
  if (status != 0) return;
  text[n] = ':';
  text[n + 1] = ' ';
  hooks.flush_messages();
  PRMQEX(Fstr(text, n + 2));
  Ftext<4> key;
  int32_t k = 0, st = 0;
  TT1IN(key, k, st);
  if (st != 0) return input_ended("[GETCHAR]", status);
  std::string_view answer;
  const unsigned char c = static_cast<unsigned char>(key.c[0]);
  // Line feed or carriage return takes the default. The record then shows an empty answer, not the
  // default that was used.
  if (c == 10 || c == 13) {
    MESLIN(Fstr(""), -1);
    record("");
    answer = dflt.blank() ? std::string_view(" ") : dflt.trim();
  } else {
    answer = std::string_view(key.c, static_cast<size_t>(k));
    // Only a key whose first byte is ASCII is shown here; the record gets the key in either case.
    if (c <= 127) MESLIN(Fstr(answer), -1);
    record(answer);
  }
  put_result(answer, result, length, status);
  if (status != 0) return;
  // Below 1 the result counts as one byte, so a default "YES" comes back with length 1. Otherwise
  // the byte count comes from evl_StrlenF and is raised to at least 1.
  if (EUCCHK() < 1) {
    length = 1;
  } else {
    int32_t bytes = 0;
    evl_StrlenF(result, length, bytes);
    length = std::max(bytes, 1);
  }
}

namespace {

// [RESPONSE]'s reading; `ended` set: the end of input gives status -99 without a message.
void respond(Fstr prompt, Fstr dflt, const int32_t& echo, Fstr result, int32_t& length, int32_t& status,
             bool* ended) {
  char text[kUnquoteMax + 2];
  int32_t n = kUnquoteMax;
  FUNUNQ(prompt, prompt.len(), Fstr(text, kUnquoteMax), n, status);
  if (status != 0) return;
  I18NDOM(2);
  I18NSUB(Fstr(text, kUnquoteMax), n);
  hooks.flush_messages();
  // Messages are never shown in a window here (VALMES item 3 is 0): the answer is read from
  // the terminal.
  text[n] = ':';
  text[n + 1] = ' ';
  const Fstr shown(text, n + 2);
  PRMQEX(shown);
  // One line read in more than the answer's room, so that a longer one can be told.
  constexpr int32_t kRead = 4 * kAnswerMax;
  // The room is 4096 characters against the 1024 accepted, so 1500 typed characters arrive as got
  // = 1500 and bring the warning below.
  std::string line(static_cast<size_t>(kRead), ' ');
  int32_t got = 0, st = 0;
  if (echo) {
    QEXSPR(shown, n + 2);
    TTREAD(Fstr(line.data(), kRead), got, st);
    QEXRPR();
  } else {
    TTRSIL(Fstr(line.data(), kRead), got, st);
  }
  // Only typed_reply passes a flag. FUNRSP passes null and so goes on to input_ended, which gives
  // a message and status 99.
  if (st == -1 && ended) {
    *ended = true;
    length = 0;
    status = -99;
    return;
  }
  if (st == -1) return input_ended("[RESPONSE]", status);
  // A read that fails in another way counts as an empty answer, so the default is taken further
  // down.
  if (st != 0) {
    got = 0;
    if (echo) informC(" ", -1);
  }
  if (got > kAnswerMax) {
    warnC("Input truncated to 1024 characters", -1);
    got = kAnswerMax;
  }
  std::string_view answer(line.data(), static_cast<size_t>(std::max(got, 0)));
  if (answer.empty()) {
    record("");
  } else if (echo) {
    record(answer);
  } else {
    // The record gets marks in place of the typed text, one for each character up to 128: 8
    // characters give "########", 200 give 128 marks.
    record(std::string(std::min(answer.size(), static_cast<size_t>(kHiddenMax)), '#'));
  }
  const bool blank = answer.find_first_not_of(' ') == std::string_view::npos;
  // Must run before the default replaces the answer: what is noted is the typed text, and a
  // default is not noted.
  if (!echo && !blank) secret_note(answer);
  // An answer of blanks alone counts as no answer. A blank default still yields one blank, so the
  // result is not an empty text.
  if (blank) answer = dflt.blank() ? std::string_view(" ") : dflt.trim();
  put_result(answer, result, length, status);
}

}  // namespace

void FUNRSP(Fstr prompt, Fstr dflt, const int32_t& echo, Fstr result, int32_t& length, int32_t& status) {
  respond(prompt, dflt, echo, result, length, status, nullptr);
}

// Reads with echo and a blank default, so a bare return gives " ". At the end of input the caller
// gets status -99 and length 0 and must handle it, as no message is given.
void typed_reply(Fstr prompt, Fstr result, int32_t& length, int32_t& status) {
  bool ended = false;
  respond(prompt, Fstr(" "), 1, result, length, status, &ended);
}

void FUNDAT(const int32_t& option, Fstr result, int32_t& length, int32_t& status) {
  int32_t year = 0, month = 0, day = 0, hour = 0, weekday = 0;
  Ftext<16> stamp;
  OSTIME(year, month, day, hour, weekday, stamp);
  const std::string_view s = stamp.trim();
  // Takes two characters of the stamp, which is read as century, year, month, day, hour, minute,
  // second and hundredths: in "2024030714050942" f(0) is "20", f(4) is "03" and f(14) is "42".
  auto f = [&](int32_t at) { return std::string(s.substr(static_cast<size_t>(at), 2)); };
  const std::string YY = f(2), MM = f(4), DD = f(6), hh = f(8), mm = f(10), ss = f(12), cc = f(14);
  const std::string CCYY = f(0) + YY;
  // The clamps keep the table index in range whatever OSTIME returns; a weekday of 0 would read as
  // Monday.
  const std::string wday = kWeekdays[std::clamp(weekday, 1, 7) - 1], mname = kMonths[std::clamp(month, 1, 12) - 1];
  const std::string Www = wday.substr(0, 3), Mmm = mname.substr(0, 3);
  // Each code takes three letters, so March, month 3, starts at offset 6 and gives "MAR".
  const std::string MMM(kMonthCodes + 3 * (std::clamp(month, 1, 12) - 1), 3);
  std::string t;
  switch (option) {
    case 1: t = YY + "-" + MM + "-" + DD; break;
    case 2: t = YY + "-" + MM + "-" + DD + "." + hh + ":" + mm + ":" + ss + "." + Www; break;
    case 3: t = MM + "/" + DD + "/" + YY; break;
    case 4: t = MM + "/" + DD + "/" + YY + "." + hh + ":" + mm + ":" + ss + "." + Www; break;
    case 5: t = DD + " " + Mmm + " " + YY + " " + hh + ":" + mm + ":" + ss + " " + wday; break;
    case 6: t = DD; break;
    case 7: t = mname; break;
    case 8: t = CCYY; break;
    case 9: t = DD + " " + Mmm + " " + YY; break;
    case 10: t = hh + "." + mm + "." + ss; break;
    case 11: {
      // Twelve is kept apart because 12 % 12 would show noon as 0; hour 15 gives 3 and " PM".
      const int32_t h = hour == 12 ? 12 : hour % 12;
      t = std::to_string(h) + ":" + mm + (hour < 12 ? " AM" : " PM");
      break;
    }
    case 12: t = wday; break;
    case 13: t = mname + " " + DD + ", " + CCYY; break;
    case 14: t = YY + MM + DD; break;
    case 15: t = YY + MM + DD + "." + hh + mm + ss; break;
    case 16: t = DD + "-" + MMM + "-" + CCYY; break;
    case 17: t = hh + ":" + mm + ":" + ss + "." + cc; break;
    case 18: t = DD + "-" + MMM + "-" + CCYY + ":" + hh + ":" + mm + ":" + ss + "." + cc; break;
    // Uses the numbers, not the stamp's pairs, so there are no leading zeros: 3/7/2024.
    case 19: t = std::to_string(month) + "/" + std::to_string(day) + "/" + CCYY; break;
    case 20: {
      Ftext<6> format;
      MESRDF(format);
      Ftext<128> text;
      int32_t st = 0;
      // The date is passed as one number: 7 March 2024 is 20240307.
      DTECHR(static_cast<double>(year * 10000 + month * 100 + day), format, text, st);
      if (st != 0) {
        MESRTN(Fstr("FUNDAT"));
        fatalC("Bad date number encountered.", -1);
      }
      // Only this form is cut to the caller's room beforehand; the others go to put_result at full
      // length.
      const int32_t capacity = std::min(length, result.len());
      t = std::string(text.trim().substr(0, static_cast<size_t>(std::max(capacity, 0))));
      break;
    }
    // An unknown option leaves result and length as they came.
    default: status = 1; return;
  }
  put_result(t, result, length, status);
}

void date_text(const int32_t& form, Fstr text, int32_t& length, int32_t& status) {
  text.clear();
  // FUNDAT reads length as the room, so it starts at the full size of text; after a failure it is
  // set to 0.
  length = text.len();
  FUNDAT(form, text, length, status);
  if (status != 0) length = 0;
}

void FUNTRM(Fstr text, const int32_t& mode, Fstr trim, Fstr result, int32_t& length, int32_t& status) {
  // Status is set ahead of each test, so an early return already carries its code: 2 for a bad
  // mode, 3 for a trim text that is not exactly one character.
  status = 2;
  if (mode < 1 || mode > 3) return;
  status = 3;
  if (trim.len() != 1) return;
  const char c = trim[0];
  std::string_view t = text.all().substr(0, static_cast<size_t>(std::min(text.len(), kUnquoteMax)));
  // Mode 1 trims both ends, 2 the front, 3 the back. With "x" as trim character, "xxabx" gives
  // "ab", "abx" and "xxab".
  if (mode == 1 || mode == 2) {
    const size_t first = t.find_first_not_of(c);
    // Nothing but trim characters, or no text at all: the result is empty and only length and
    // status are set.
    if (first == std::string_view::npos) {
      length = 0;
      status = 0;
      return;
    }
    t.remove_prefix(first);
  }
  if (mode == 1 || mode == 3) {
    const size_t last = t.find_last_not_of(c);
    t = last == std::string_view::npos ? std::string_view() : t.substr(0, last + 1);
  }
  put_result(t, result, length, status);
}

void FUNLCS(Fstr text, Fstr result, int32_t& length, int32_t& status) {
  // The conversion works in place, so it is given a copy and the caller's text stays as it was.
  // FUNUCS does the same.
  std::string t(text.trim());
  CHRFLW8(Fstr(t.data(), static_cast<int32_t>(t.size())));
  put_result(t, result, length, status);
}

void FUNUCS(Fstr text, Fstr result, int32_t& length, int32_t& status) {
  std::string t(text.trim());
  CHRFCS8(Fstr(t.data(), static_cast<int32_t>(t.size())));
  put_result(t, result, length, status);
}

}  // namespace qex

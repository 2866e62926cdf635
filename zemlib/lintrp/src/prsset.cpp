// One number per prompt, the values given on one line or on several.
#include <cstring>
#include <string>

#include "lintrp/lnt.h"
#include "lintrp/prs.h"
#include "mobase/qexports.h"

namespace {

// The interpreter delivers this line at end of input while the values are read.
constexpr char kEndMark = '\x01';
constexpr int32_t kEndOfInputSetting = 5006;

enum class Kind { integer, real, text };

// A code other than 1 means a real; 3 means a text only in the form that has texts.
Kind kind_of(int32_t k, bool with_texts) {
  if (k == 1) return Kind::integer;
  if (with_texts && k == 3) return Kind::text;
  return Kind::real;
}

// Shared by both forms; `texts` is empty for the first.
void read_values(int32_t count, Fstr prompts, const int32_t* kinds, double* values, Fstr texts, bool with_texts,
                 int32_t& status) {
  char saved[128];
  Fstr saved_line(saved, 128);
  saved_line.clear();
  QEXCHS(kEndOfInputSetting, saved_line);
  char mark[1] = {kEndMark};
  // The mark replaces the end-of-input line until the saved one is put back at the bottom. The
  // exits from the loop are therefore breaks, not returns.
  QEXEOF(Fstr(mark, 1));
  const int32_t plen = prompts.len();
  const int32_t tlen = texts.len();
  for (int32_t i = 0; i < count; ++i) {
    // Cleared in advance, so values not reached by an early exit read as 0.
    values[i] = 0;
    if (with_texts && kind_of(kinds[i], true) == Kind::text) Fstr(texts.data() + i * tlen, tlen).clear();
  }

  bool first_phase = true;
  status = 0;
  int32_t i = 0;
  bool new_line = true;
  while (i < count) {
    int32_t cls = 0, st = 0;
    if (new_line) QEXPRM(Fstr(prompts.data() + i * plen, plen));
    PRSPEK(new_line ? 0 : 1, cls, st);
    if (st == kEndOfInput) {
      status = kEndOfInput;
      break;
    }
    if (cls == tokclass::end_of_line) {
      // An empty line before the first value gives up with -1. After that, the end of a line only
      // means that more values follow on the next one.
      if (first_phase) {
        status = -1;
        break;
      }
      // Consumes the peeked end of line without reading. For three values and the reply 10 20, the
      // third prompt is then shown and its value comes from the next line.
      PRSEOL(st);
      new_line = true;
      continue;
    }
    const Kind kind = kind_of(kinds[i], with_texts);
    bool read = false;
    if (cls == tokclass::integer || cls == tokclass::real) {
      if (kind == Kind::integer) {
        int32_t v = 0;
        PRSINT(1, v, st);
        if (st == 0) values[i] = v;
      } else {
        // Reals pass through a float, so the double receives single precision only.
        float v = 0;
        PRSRL(1, v, st);
        if (st == 0) values[i] = v;
      }
      if (st == 0 && kind == Kind::text) {
        // A number for a text value is kept as its text.
        Fstr(texts.data() + i * tlen, tlen).set(std::string_view(prscmn.text, static_cast<size_t>(prscmn.length)));
      }
      read = st == 0;
    } else {
      char one[128];
      // For a numeric value the word is wrong anyway, so one character is enough to recognise the
      // end mark.
      Fstr word(one, kind == Kind::text ? 128 : 1);
      int32_t len = 0;
      const int32_t maxlen = word.len();
      PRSSTR(1, word, maxlen, len, st);
      if (st == 0 && one[0] == kEndMark && len >= 1) {
        // The end mark after at least one value is a normal finish with status 0, and the
        // remaining values stay 0.
        status = first_phase ? -1 : 0;
        break;
      }
      if (st == 0 && kind == Kind::text) {
        Fstr(texts.data() + i * tlen, tlen).set(std::string_view(one, static_cast<size_t>(len)));
        read = true;
      }
    }
    if (st == kEndOfInput) {
      status = kEndOfInput;
      break;
    }
    if (!read) {
      new_line = true;  // the same value again, on a new line
      continue;
    }
    first_phase = false;
    ++i;
    new_line = false;
  }
  if (i == count && status == 0) {
    int32_t st = 0;
    // Extra fields after the last value bring a message from PRSEOL, but the status still becomes
    // 0.
    PRSEOL(st);
    status = st == kEndOfInput ? kEndOfInput : 0;
  }
  char blank[16];
  std::memset(blank, ' ', sizeof blank);
  QEXPRM(Fstr(blank, 16));
  QEXEOF(saved_line);
}

}  // namespace

void PRSSET(const int32_t& count, Fstr prompts, const int32_t* kinds, double* values, int32_t& status) {
  read_values(count, prompts, kinds, values, Fstr(), false, status);
}

void PRSSET(const int32_t& count, Fstr prompts, const int32_t* kinds, double* values, Fstr texts,
            int32_t& status) {
  read_values(count, prompts, kinds, values, texts, true, status);
}

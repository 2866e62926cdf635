// Fuzz target: the reply tokeniser and the parsers (LNTTOK through every PRS* parser and
// their NUL-terminated forms), the caller-text tokeniser (DINTRP, DNTGET), the keyword
// lookup and the command file.
// Input: parts separated by "\n--\n": the program (one byte per parser call: the parser and
// its position), the reply lines, and a command file that the program may open.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "lintrp/lin.h"
#include "lintrp/lnt.h"
#include "lintrp/prs.h"
#include "lintrp/voc.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"

namespace {

// Runs a small program, one byte per parser call, against reply lines that come from the input
// instead of a terminal. The entry point splits the input, resets the line and token state, then
// lets parser() decode each byte while reply_source() hands out lines on request. Afterwards
// caller_text() tokenises the same reply lines again by the other route. The replies and the
// library's state are global, so they are set afresh for each input, while the slots and the
// vocabulary are set up once per process.
struct Replies {
  std::vector<std::string> lines;
  size_t next = 0;
};
// At file scope because reply_source is installed as a plain function and has no argument through
// which to receive it.
Replies replies;

// Once the lines run out, every further request is answered with QUIT and the end flag, so a
// parser that asks again still gets a reply.
void reply_source(Fstr line, int32_t& endflag) {
  if (replies.next >= replies.lines.size()) {
    line.set("QUIT");
    endflag = 1;
    return;
  }
  line.set(replies.lines[replies.next++]);
  endflag = 0;
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A vocabulary of a few keywords and abbreviations, in the order the lookup needs.
void fill_vocabulary() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* names[] = {"ALL", "FILTER", "NODATA", "NOFILTER", "POSITIVE", "THIN", "ZERO"};
  const int32_t codes[] = {11, 12, 13, 14, 1015, 8016, 17};
  Vocabulary& v = vocmn1;
  v.names = 7;
  for (int i = 0; i < 7; ++i) {
    // Entries are blank-padded to 16 characters with no terminator: "ALL" is stored as three
    // letters and thirteen blanks.
    std::memset(v.name[i], ' ', 16);
    std::memcpy(v.name[i], names[i], std::strlen(names[i]));
    v.code[i] = codes[i];
  }
  const char* abbrs[] = {"FI", "NO", "TH"};
  // Each abbreviation carries the code of a full name above: FI is 12 like FILTER, NO is 13 like
  // NODATA, TH is 8016 like THIN. Keep the two lists in step.
  const int32_t acodes[] = {12, 13, 8016};
  v.abbreviations = 3;
  for (int i = 0; i < 3; ++i) {
    std::memset(v.abbreviation[i], ' ', 16);
    std::memcpy(v.abbreviation[i], abbrs[i], std::strlen(abbrs[i]));
    v.abbreviation_code[i] = acodes[i];
  }
}

// A text result of a NUL-terminated parser form stays inside its buffer.
void check_c_text(const std::vector<char>& buf, int32_t length) {
  // The search is bounded by the buffer, so a missing terminator traps here instead of being read
  // past.
  const char* end = static_cast<const char*>(std::memchr(buf.data(), '\0', buf.size()));
  check(end != nullptr);
  check(length >= 0 && static_cast<size_t>(length) <= buf.size());
}

// The low two bits of the byte give the position, the rest picks the parser modulo 20. Byte 45
// gives position 1 and 45 / 4 = 11, so prsstrC; byte 125 gives 31 % 20 = 11 and the same call.
// Statuses are not checked, since a refused reply is a valid outcome; only lengths and terminators
// are.
void parser(uint8_t op, const std::string& cmdfile) {
  const int32_t position = op % 4;
  int32_t st = 0, length = 0, cls = 0, code = 0;
  switch ((op / 4) % 20) {
    case 0: {
      Ftext<10> text;
      PRSSTR(position, text, 10, length, st);
      check(length >= 0 && length <= 10);
      break;
    }
    case 1: {
      int32_t v = 0;
      PRSINT(position, v, st);
      break;
    }
    case 2: {
      double v = 0;
      PRSDBL(position, v, st);
      break;
    }
    case 3: {
      float v = 0;
      PRSRL(position, v, st);
      break;
    }
    case 4: PRSTOK(position, code, st); break;
    case 5: PRSPEK(position, cls, st); break;
    case 6: PRSLOK(position, cls, st); break;
    case 7: {
      Ftext<16> text;
      PRSLKS(position, cls, text, length, st);
      break;
    }
    case 8: PRSEOL(st); break;
    case 9: {
      Ftext<40> text;
      PRSRST(position, text, 40, length, st);
      check(length >= 0 && length <= 40);
      break;
    }
    case 10: PRSCLK(); break;
    case 11: {
      std::vector<char> buf(7);
      prsstrC(position, buf.data(), static_cast<int32_t>(buf.size()), &length);
      check_c_text(buf, length);
      break;
    }
    case 12: {
      std::vector<char> buf(kLookBufferSize);
      prslksC(position, &cls, buf.data(), &length);
      check_c_text(buf, length);
      break;
    }
    case 13: {
      std::vector<char> buf(12);
      prsrstC(position, buf.data(), static_cast<int32_t>(buf.size()), &length);
      check_c_text(buf, length);
      break;
    }
    case 14: {
      char prompts[2 * 8];
      std::memset(prompts, ' ', sizeof prompts);
      const int32_t kinds[2] = {1, 2};
      double values[2] = {0, 0};
      PRSSET(2, Fstr(prompts, 8 * 2).sub(0, 8), kinds, values, st);
      break;
    }
    case 15: {
      // Prompts and texts lie end to end without terminators, and the Fstr passed carries the
      // width of one element. The arrays must therefore hold count times width: 3 * 6 and 3 * 5
      // characters.
      char prompts[3 * 6];
      std::memset(prompts, ' ', sizeof prompts);
      char texts[3 * 5];
      std::memset(texts, ' ', sizeof texts);
      const int32_t kinds[3] = {3, 1, 2};
      double values[3] = {0, 0, 0};
      PRSSET(3, Fstr(prompts, 6), kinds, values, Fstr(texts, 5), st);
      break;
    }
    case 16: {
      Ftext<30> text;
      LINRST(position % 3, text, length, st);
      check(length >= 0 && length <= 30);
      break;
    }
    // Position 3 becomes -1, so the vocabulary numbers tried are -1, 0, 1 and 2.
    case 17: LNTVOC(position == 3 ? -1 : position); break;
    case 18:
      // The name is empty when the input has no third part, and the byte then does nothing. A
      // third part that is present but empty still gives a file to open.
      if (!cmdfile.empty()) {
        LINTRP(Fstr(cmdfile), st);
      }
      break;
    default: LINCLF(); break;
  }
}

// The caller-text tokeniser over one line, to its end.
void caller_text(const std::string& line) {
  DNTSET(Fstr(line));
  // Bounds the loop by the line width in case end_of_line is not reported; reaching the bound is
  // not treated as a failure.
  for (int i = 0; i < 2 * kLineWidth + 2; ++i) {
    int32_t cls = 0, length = 0, integer = 0;
    double real = 0;
    Ftext<24> text;
    DINTRP(cls, text, length, integer, real);
    if (cls == tokclass::end_of_line) break;
  }
  Ftext<64> rest;
  int32_t length = 0, end = 0;
  DNTGET(rest, length, end);
  check(length >= 0 && length <= 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  static bool slots = false;
  if (!slots) {
    slots = true;
    CALL_SetCall(BASE_Call(16, slot_routine<RDLINE_fn>(&reply_source)));
    CALL_SetCall(BASE_Call(77, slot_routine<RDLINE_fn>(&reply_source)));
    fill_vocabulary();
  }
  auto p = fuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 3);
  // parts() returns at least one part, so p[0] exists even for empty input. The cut limits a run
  // to 256 parser calls.
  std::string program(p[0].substr(0, 256));
  replies = Replies{};
  if (p.size() > 1) {
    std::string_view rest = p[1];
    while (!rest.empty()) {
      size_t nl = rest.find('\n');
      // Without a newline, substr takes the whole remainder as the last line. "a\n\nb\n" gives
      // "a", an empty line and "b"; the final newline adds no further line.
      replies.lines.emplace_back(rest.substr(0, nl));
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
  }
  std::string cmdfile;
  if (p.size() > 2) {
    cmdfile = fuzz::scratch() + "/commands";
    fuzz::put(cmdfile, p[2]);
  }

  // A fresh line state: no current line, no pending token, no command file, vocabulary 0.
  lntcmn = LineState{};
  prscmn = TokenState{};
  LINCLF();
  LNTVOC(0);
  // If a parser ends the command, Ended leaves both loops, so the remaining bytes and the
  // caller-text pass are skipped for this input.
  fuzz::guarded([&] {
    for (char op : program) parser(static_cast<uint8_t>(op), cmdfile);
    for (const auto& line : replies.lines) caller_text(line);
  });
  // Placed outside guarded() so that it also runs after an early end, before the next input resets
  // the line state.
  LINCLF();
  return 0;
}

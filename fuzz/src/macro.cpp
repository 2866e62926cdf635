// Fuzz target: a macro the user wrote, run through the line engine with the directive handlers
// and the function evaluator: blocks opened and closed or left open, loops, jumps, routines,
// returns and stops, variables and the special characters. Every macro ends within a budget
// of raw lines (input then stops and returns to the terminal); afterwards the fault exchange
// is empty, the terminal's level holds no block, and the string pool holds no string more than
// before the macro ran.
// Input: the macro file; its first line (when it begins with "#ARGS ") gives its arguments.
#include <unistd.h>

#include <algorithm>
#include <set>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "mobase/mes.h"
#include "qex/core.h"
#include "qex/describe.h"
#include "qex/directives.h"
#include "qex/dirsys.h"
#include "qex/engine.h"
#include "qex/evl.h"
#include "qex/kfile.h"
#include "qex/names.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace {

constexpr size_t kMaxMacro = 8192;
constexpr int32_t kRawLines = 400;     // raw lines read before input stops
constexpr int32_t kProgramLines = 200;  // lines handed to the program before input stops

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The strings in use that no variable, search path or &SEVERITY action of the current level
// holds.
int32_t strings_unaccounted() {
  qex::Core& c = qex::core();
  const qex::StringPool& p = c.pool;
  int32_t n = 0;
  for (int32_t i = 1; i < static_cast<int32_t>(p.entries.size()); ++i) n += p.in_use(i) ? 1 : 0;
  n -= c.sym.global.count();
  for (const qex::Scope& scope : c.sym.scopes) n -= scope.table.count();
  n -= (c.src.wrnact > 0 ? 1 : 0) + (c.src.erract > 0 ? 1 : 0);
  // The search paths (&QEXPATH, &MENUPATH, &ATOOL) are settings, like the variables.
  for (const qex::SearchPath& path : c.src.paths) n -= path.count;
  return n;
}

// The pool strings that a line names as quoted-string symbols ("$$$" and five digits).
int32_t held_strings(std::string_view line) {
  std::set<int32_t> handles;
  for (size_t at = line.find("$$$"); at != std::string_view::npos && at + 8 <= line.size(); at = line.find("$$$", at + 1)) {
    int32_t h = 0;
    bool digits = true;
    for (size_t i = at + 3; i < at + 8; ++i) {
      digits = digits && line[i] >= '0' && line[i] <= '9';
      h = h * 10 + (line[i] - '0');
    }
    if (digits && h > 0 && h < static_cast<int32_t>(qex::string_pool.entries.size()) && qex::string_pool.in_use(h))
      handles.insert(h);
  }
  return static_cast<int32_t>(handles.size());
}

int32_t raw_lines = 0;

// Called before every raw read of the line engine: past the budget, all input stops.
void count_read() {
  if (++raw_lines == kRawLines) qex::SRCSTP();
}

// A fresh interpreter: stores, special characters, sources, names, engine, handlers.
void fresh() {
  qex::Core& c = qex::core();
  c.line = qex::LineBlock{};
  c.src = qex::SourceBlock{};
  c.cache = qex::CommandCache{};
  c.kf = qex::KFile{};
  c.hooks = qex::default_hooks();
  qex::strini();
  qex::SYMINI();
  qex::STKINI();
  int32_t one = 1, zero = 0;
  qex::QEXENV(one, Fstr(""), zero, Fstr(""), zero);
  qex::SRCINI();
  qex::engine_reset();
  qex::QEXDBG(-100);
  c.line.no_terminal = 1;
  qex::evl_register();
  qex::dir_register();
  qex::describe_register();
  c.hooks.flush_messages = count_read;
  MESSET(0);
}

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  fuzz::start();
  // Files a macro names (&LISTVAR &FILE) are made in the scratch directory.
  if (::chdir(fuzz::scratch().c_str()) != 0) __builtin_trap();
  DIRBD();
  FUNBD();
  MESIAM(Fstr("FUZZMAC"));
  // The messages are counted, not shown.
  int32_t off = 1;
  MESOFF(off);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  std::string text(reinterpret_cast<const char*>(data), std::min(size, kMaxMacro));
  std::string args;
  if (text.rfind("#ARGS ", 0) == 0) {
    const size_t end = text.find('\n');
    args = text.substr(6, end == std::string::npos ? std::string::npos : end - 6).substr(0, 1024);
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
  }
  fuzz::clear(fuzz::scratch());
  const std::string file = fuzz::scratch() + "/m.qex";
  fuzz::put(file, text);
  fuzz::guarded([&] {
    fresh();
    const int32_t before = strings_unaccounted();
    raw_lines = 0;
    int32_t st = 0;
    qex::SRCFIL(Fstr(file), Fstr(args), st);
    check(st == 0);
    char buf[qex::kLineMax];
    Fstr line(buf, sizeof buf);
    for (int32_t n = 0; n < kProgramLines; ++n) {
      int32_t status = 0;
      qex::QEXRDX(line, status);
      // &FLUSHPOINTS asks the program even without point input; a program without graphics
      // has nothing to flush, and the next read finishes the directive. Nothing else here
      // asks the host program for anything.
      if (status == qex::kRequestFlush) continue;
      check(status == 0);
      const qex::SourceBlock& s = qex::source_block;
      if (s.filtyp == qex::kSrcTerminal && s.depth <= 1) break;
    }
    // Pieces of a split line still pending when the outermost level answers QUIT (a piece
    // after &RETURN belongs to the level that called the macro) keep their quoted strings:
    // the program ends on QUIT, and stopping the input drops the pieces without a read.
    std::string pending;
    {
      const qex::SourceBlock& s = qex::source_block;
      int32_t start = 1;
      if (qex::STKSIZ(s.blstk) > 0) qex::STKTOP(s.blstk, start);
      if (qex::STKSIZ(s.blstk) > 0 && start >= 1 && start <= s.leninp)
        pending.assign(s.inplin.c + start - 1, static_cast<size_t>(s.leninp - start + 1));
    }
    const int32_t held = held_strings(pending);
    qex::SRCSTP();
    qex::Core& c = qex::core();
    check(c.eng.fault.flag == 0 && qex::STKSIZ(c.eng.fault.stack) == 0);
    check(c.src.filtyp == qex::kSrcTerminal);
    // What the macro's lines and blocks took is given back; its variables stay.
    check(strings_unaccounted() - held <= before);
  });
  qex::STKQIT();
  qex::strfre();
  qex::SYMFRE();
  qex::THRREM(2);
  return 0;
}

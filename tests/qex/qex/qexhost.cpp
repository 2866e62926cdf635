// qexhost: a development host for the interpreter's stores and its raw input. It starts the
// stores, runs a scripted sequence of commands (from the file named on its command line, or
// from standard input) and prints what the stores hold and what the sources deliver. One
// command a line:
//
//   # text                      comment            echo TEXT          print the text
//   set NAME VALUE              SYMSET (the value is the rest of the line, blanks kept)
//   val NAME                    SYMVAL             del PATTERN        SYMDEL
//   scope CODE                  SYMSCP             list KIND          SYMLST
//   listp PATTERN               SYMLSP             listf KIND "PATTERN" "FORMAT" [FILE]  SYMLSF
//   dump                        SYMDMP             counts             scope number and counts
//   new                         strnew             put H TEXT         strput
//   get H [WIDTH]               strget             rel H              strrel
//   pool                        pool size and strings in use          strlst  strlst
//   fill strings N              N strings "s<i>"
//   fill vars N KIND            N variables: KIND "global" names them ".G<i>", else KIND<i>
//   release EVERY               release every EVERY-th of the filled strings
//   push S N                    push N values on host stack S (a letter)
//   pop S N                     pop N values       stack S            size, top, bottom
//   cache write TEXT | cache read                  the command cache
//   bits N...                   set bits of the host bit set
//   trace FLAG 0|1              a trace switch (gen str src sym stk thr iac)
//   send FILE                   write the symbols, strings and stack parts, then the host part
//   recv FILE                   read them back     cat FILE           print a file
//   scr                         SYMSCR
//
// The raw input (the sources start with "qexini"; terminal lines come from standard input, so
// a script that reads the terminal is named on the command line):
//   zemhome DIR                 ZEMHOME for the installation directories
//   program NAME                the program's name (tool directories)
//   qexini                      special characters, then the sources (SRCINI)
//   path TYPE LIST              SRCPTH             find NAME TYPE     SRCFND
//   run NAME [ARGS]             SRCFIL             watch FILE         SRCWAT
//   raw [N]                     SRCGET until the current level ends or the terminal's input
//                               ends (at most N pieces): each piece as "[source line] text",
//                               with " => restored" when it holds hidden quoted strings
//   record FILE [commands] | record off   watch file of raw input (or, with "commands", of
//                               the lines the command receives), on or off
//   encode IN OUT [HEADER]      ENCFIL             header FILE        ENCHDR
//   kfile on|off                QEX file caching   where              source type and depth
//   write FILE                  the script lines up to a line "." become the file
//   generate FILE N             a file of N lines "line <i>"
//
// The line engine ("qexini" also starts it; lines come from the sources above):
//   fakes                       host stand-ins for the handlers of &IF, &ELSE, &DO, &END,
//                               &ECHO and &SEVERITY, with the real point directives
//   read [N]                    QEXRDX until the terminal's input ends (at most N lines): each
//                               line as "> text", each request served as "request <code>"
//   echomode off|on|brief       the echo mode          testmode on|off   &TEST display
//   setenv NAME VALUE           an environment setting (ZEM_CLOCK fixes the clock)
//   severity warning|error ignore|fail|routine NAME   the action of the current level
//   usage CODE                  QEXUSG
//   show N TEXT                 QEXSHO into a field of N characters: "show <status> [<result>]"
//   thread NAME                 THRCRE: a new thread, made current
//   functions                   the function evaluator plugged in (as QEXCAL does)
//   body CODE TEXT              a stand-in body for a function code: its result is TEXT
//   chars CODE [A [B]]          QEXENV: special characters of a code (3 function delimiters)
//   directives                  the interpreter's own directive handlers and the display-class
//                               dispatchers (the real &TERMINAL among them)
//   popup [PICK...]             a scripted popup choice list and a window start that succeeds,
//                               so that &TERMINAL 9999 sets the terminal type; each list shown
//                               is printed ("popup <title>", its entries, its entry for nothing
//                               and its entry for typing a value, or "Nothing to select") and
//                               answered by the next pick (an entry, 0 nothing, -1 type a value:
//                               the line comes from standard input, -99 closed); a popup
//                               without a pick left is closed
//
// As a command ("command" starts it like one: the interpreter's routines in their base slots,
// its name, the interpreter, its start-up macro NAME.QEX from the start-up directories; the
// prompts below read their replies through the parsers, so they come from the start-up macro
// first and then from standard input):
//   command NAME                start like the command NAME
//   ask PROMPT                  the reply as one text    asknum PROMPT   one number (asked again
//                               until it is one)
//   query PROMPT [DEFAULT]      the yes/no question      value NAME      SYMVAL, reserved names too
//   atool COMMAND               QEXATL                   tools [PREFIX]  QEXLAT
// A prompt that meets the end of its input ends the host "ERROR", as a command does.
//
// It ends as a command does: the completion word ("AOK", "ERROR", "FATAL") is printed by
// its exit routine in base slot 65.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "mobase/exit.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/mesdir.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mobase/stream.h"
#include "mobase/watch.h"
#include "qex/blocksys.h"
#include "qex/cache.h"
#include "qex/core.h"
#include "qex/directives.h"
#include "qex/dirsys.h"
#include "qex/engine.h"
#include "qex/encsys.h"
#include "qex/envio.h"
#include "qex/kfile.h"
#include "qex/names.h"
#include "qex/qexmsg.h"
#include "qex/reserved.h"
#include "qex/quote.h"
#include "qex/show.h"
#include "qex/smgsys.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strlist.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"
#include "qex/tok.h"
#include "qex/usage.h"
#include "fake_handlers.h"
#include "lintrp/prs.h"
#include "qex/aenter.h"
#include "qex/entry.h"
#include "qex/evl.h"

namespace {

struct Host {
  std::map<char, int32_t> stacks;  // host stack name -> top word
  std::map<char, int32_t> pushed;  // values pushed so far on each stack (the next value)
  std::vector<int32_t> filled;     // handles of "fill strings"
  int32_t bits = 0;                // host bit set
  std::istream* script = nullptr;  // for "write"
};
Host host;

// A file name as seen from the run directory, so that printed names do not depend on it.
std::string relative(std::string_view name) {
  std::string cwd = std::filesystem::current_path().string() + "/";
  if (name.substr(0, cwd.size()) == cwd) return std::string(name.substr(cwd.size()));
  return std::string(name);
}

void raw(int32_t max) {
  qex::SourceBlock& s = qex::core().src;
  qex::LineBlock& l = qex::core().line;
  for (int32_t n = 0; n < max; ++n) {
    int32_t status = 0;
    qex::SRCGET(status);
    if (status == -2) {
      std::printf("-- end of %s\n", qex::source_type_name(s.filtyp));
      std::fflush(stdout);
      qex::SRCRTN();
      return;
    }
    if (status == -1) {
      std::printf("-- refused\n");
      continue;
    }
    std::string hidden(l.line.c, static_cast<size_t>(l.length));
    char buf[qex::kLineMax];
    Fstr restored(buf);
    restored.set(hidden);
    int32_t length = l.length, st = 0;
    qex::QEXRRV(restored, length, 1, st);
    std::string text(buf, static_cast<size_t>(length));
    std::printf("[%s %d] %s", qex::source_type_name(s.filtyp), s.fillin, hidden.c_str());
    if (text != hidden) std::printf(" => %s", text.c_str());
    std::printf("\n");
    std::fflush(stdout);
    if (s.filtyp == qex::kSrcTerminal && s.tty_ends > 0) return;
  }
}


// The host's answers to the point requests 2 to 5, in the order the script gave them ("serve
// CODE STATUS [X Y KEY]"); a request without one gets status 0 and, for a point, x 1.5, y 2.5,
// key 1 (for the last point, key 9999: none).
struct Served {
  int32_t code = 0, status = 0;
  double x = 0, y = 0;
  int32_t key = 0;
  bool point = false;
};
std::vector<Served> served;

void serve_request(int32_t code) {
  qex::FaultBlock& f = qex::core().eng.fault;
  if (code == qex::kRequestPush) std::printf("pushed %g %g key %d\n", f.x, f.y, f.key);
  Served a;
  a.code = code;
  auto it = std::find_if(served.begin(), served.end(), [&](const Served& s) { return s.code == code; });
  if (it != served.end()) {
    a = *it;
    served.erase(it);
  } else if (code == qex::kRequestPoint) {
    a.point = true;
    a.x = 1.5;
    a.y = 2.5;
    a.key = 1;
  } else if (code == qex::kRequestLast) {
    a.point = true;
    a.key = 9999;
  }
  f.status = a.status;
  if (a.point) {
    f.x = a.x;
    f.y = a.y;
    f.key = a.key;
  }
}

void read_lines(int32_t max) {
  qex::SourceBlock& s = qex::core().src;
  for (int32_t n = 0; n < max; ++n) {
    char buf[qex::kLineMax];
    Fstr line(buf);
    int32_t status = 0;
    qex::QEXRDX(line, status);
    while (status != 0) {
      std::printf("request %d\n", status);
      serve_request(status);
      std::fflush(stdout);
      qex::QEXRDX(line, status);
    }
    std::printf("> %s\n", std::string(line.trim()).c_str());
    std::fflush(stdout);
    if (s.filtyp == qex::kSrcTerminal && s.tty_ends > 0) return;
  }
}

// The scripted popup: its picks in order.
std::vector<int32_t> picks;

void window_start(int32_t& status) { status = 0; }

void scripted_popup(const int32_t& count, const int32_t& options, const int32_t&, Fstr title, int32_t& pick) {
  std::printf("popup [%s]\n", std::string(title.trim()).c_str());
  for (int32_t i = 1; i <= count; ++i) {
    char entry[qex::kListWidth + 1];
    qex::lstgetC(entry, i, qex::kListWidth);
    std::string e(entry);
    e.erase(e.find_last_not_of(' ') + 1);
    std::printf("  %d [%s]\n", i, e.c_str());
  }
  if (options & 1) std::printf("  none\n");
  if (options & 2) std::printf("  other\n");
  if (count == 0 && (options & 3) == 0) std::printf("  Nothing to select\n");
  if (picks.empty()) {
    pick = -99;
    std::printf("  no pick left: closed\n");
  } else {
    pick = picks.front();
    picks.erase(picks.begin());
    std::printf("  pick %d\n", pick);
  }
  std::fflush(stdout);
}

// Results of the stand-in bodies by function code.
std::string standin[101];

void standin_body(const int32_t& code, qex::ArgVector&, char* result, int32_t& length, int32_t& status) {
  const std::string& text = standin[code];
  length = std::min(static_cast<int32_t>(text.size()), length);
  std::memcpy(result, text.data(), static_cast<size_t>(length));
  status = 0;
}

void write_file(const std::string& name) {
  std::filesystem::path p(name);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(name, std::ios::trunc);
  std::string text;
  while (std::getline(*host.script, text) && text != ".") out << text << "\n";
}

void host_exit(const int32_t& kind) {
  const char* word = kind == 1 ? "AOK" : kind == 2 ? "ERROR" : "FATAL";
  std::fflush(stdout);
  std::printf("completion: %s\n", word);
  int32_t value = kind == 1 ? 0 : 1;
  EXIT(value);
}

// A prompt whose input has ended can never be answered.
void end_of_input(const std::string& prompt) {
  std::printf("end of input at the prompt: %s\n", prompt.c_str());
  int32_t kind = 2;
  host_exit(kind);
}

void start_command(const std::string& name) {
  int32_t status = 0;
  QEXCAL(status);
  MESIAM(Fstr(name));
  ::QEXPRG(Fstr(name));
  ::QEXINI();
  ::QEXSTU(Fstr(name + ".QEX"));
  std::printf("command %s\n", name.c_str());
}

void ask_text(const std::string& prompt) {
  PRMSTR(Fstr(prompt), -1);
  char buf[128];
  int32_t length = 0, status = 0;
  PRSRST(0, Fstr(buf, sizeof buf), 128, length, status);
  if (status == kEndOfInput) end_of_input(prompt);
  std::printf("%s: [%.*s]\n", prompt.c_str(), status == 0 ? length : 0, buf);
}

void ask_number(const std::string& prompt) {
  for (;;) {
    PRMSTR(Fstr(prompt), -1);
    double value = 0;
    int32_t status = 0;
    PRSDBL(0, value, status);
    if (status == kEndOfInput) end_of_input(prompt);
    if (status != 0) continue;
    std::printf("%s: %g\n", prompt.c_str(), value);
    return;
  }
}

void query(const std::string& prompt, const std::string& dflt) {
  char buf[32];
  int32_t length = 0, status = 0;
  ::FUNQRY(Fstr(prompt), Fstr(dflt), Fstr(buf, sizeof buf), length, status);
  std::printf("query %s: status %d [%.*s]\n", prompt.c_str(), status, status == 0 ? length : 0, buf);
}

[[noreturn]] void usage(const std::string& line) {
  std::printf("qexhost: bad command: %s\n", line.c_str());
  int32_t kind = 2;
  host_exit(kind);
  std::exit(1);
}

// Words of a line; "..." groups a word with blanks ("" is an empty word).
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::string w;
    if (line[i] == '"') {
      size_t j = line.find('"', i + 1);
      if (j == std::string::npos) j = line.size();
      w = line.substr(i + 1, j - i - 1);
      i = j + 1;
    } else {
      size_t j = line.find(' ', i);
      if (j == std::string::npos) j = line.size();
      w = line.substr(i, j - i);
      i = j;
    }
    out.push_back(w);
  }
  return out;
}

// The rest of the line after the first n words (one separating blank dropped).
std::string rest(const std::string& line, int n) {
  size_t i = 0;
  for (int k = 0; k < n; ++k) {
    while (i < line.size() && line[i] == ' ') ++i;
    while (i < line.size() && line[i] != ' ') ++i;
  }
  if (i < line.size()) ++i;
  return i < line.size() ? line.substr(i) : std::string();
}

int32_t num(const std::vector<std::string>& w, size_t i, const std::string& line) {
  if (i >= w.size()) usage(line);
  char* end = nullptr;
  long v = std::strtol(w[i].c_str(), &end, 10);
  if (!end || *end) usage(line);
  return static_cast<int32_t>(v);
}

void show_pool() {
  const qex::StringPool& p = qex::core().pool;
  int32_t used = 0;
  for (int32_t i = 1; i < static_cast<int32_t>(p.entries.size()); ++i) used += p.in_use(i) ? 1 : 0;
  std::printf("pool size %d in use %d\n", p.size, used);
}

void show_stack(char s) {
  int32_t top = host.stacks[s];
  int32_t size = qex::STKSIZ(top);
  std::string line = "stack " + std::string(1, s) + " size " + std::to_string(size);
  if (size > 0) {
    int32_t value = 0, cursor = 0;
    qex::STKTOP(top, value);
    line += " top " + std::to_string(value);
    qex::STKSCN(top, 1, cursor);
    qex::STKNXT(top, cursor, value);
    line += " bottom " + std::to_string(value);
  }
  std::printf("%s\n", line.c_str());
}

void send(const std::string& file) {
  SSETFIL(Fstr(file));
  SCREAT();
  if (SCRSTS() != 0) {
    std::printf("cannot create %s\n", file.c_str());
    return;
  }
  int32_t force = 1;
  qex::SYMSND(force);
  qex::strsnd();
  qex::STKSND();
  // Host part: the host's stack words, then its bit set.
  qex::env_write(static_cast<int32_t>(host.stacks.size()));
  for (const auto& [name, top] : host.stacks) {
    qex::env_write(static_cast<int32_t>(name));
    qex::env_write(top);
  }
  qex::BITSND(host.bits);
  SCLOSE();
  if (SCLSTS() != 0) std::printf("cannot write %s\n", file.c_str());
}

void recv(const std::string& file) {
  SSETFIL(Fstr(file));
  int32_t status = 0;
  SOPEN(status);
  if (status != 0) {
    std::printf("cannot open %s\n", file.c_str());
    return;
  }
  qex::SYMRCV();
  qex::strrcv();
  qex::STKRCV();
  qex::EnvReader in("End of SFILE (host)");
  int32_t n = in.word(0, 26);
  host.stacks.clear();
  for (int32_t i = 0; i < n; ++i) {
    char name = static_cast<char>(in.word('A', 'Z'));
    int32_t top = in.word();
    if (!qex::stk_word_ok(top)) in.fail();
    host.stacks[name] = top;
  }
  qex::BITRCV(host.bits);
  SCLOSE();
}

qex::Trace flag(const std::string& name, const std::string& line) {
  static const std::map<std::string, qex::Trace> flags = {
      {"gen", qex::Trace::gen}, {"str", qex::Trace::str}, {"src", qex::Trace::src},
      {"sym", qex::Trace::sym}, {"stk", qex::Trace::stk}, {"thr", qex::Trace::thr}, {"iac", qex::Trace::iac}};
  auto it = flags.find(name);
  if (it == flags.end()) usage(line);
  return it->second;
}

void run(const std::string& line) {
  std::vector<std::string> w = words(line);
  if (w.empty() || w[0][0] == '#') return;
  const std::string& c = w[0];
  auto arg = [&](size_t i) -> const std::string& {
    if (i >= w.size()) usage(line);
    return w[i];
  };
  if (c == "echo") {
    std::printf("%s\n", rest(line, 1).c_str());
  } else if (c == "set") {
    std::string value = rest(line, 2);
    qex::SYMSET(Fstr(arg(1)), Fstr(value), static_cast<int32_t>(value.size()));
  } else if (c == "val") {
    char buf[1024];
    int32_t length = 0, found = 0;
    qex::SYMVAL(Fstr(arg(1)), Fstr(buf, sizeof buf), length, found);
    std::printf("%s = [%.*s] found %d\n", arg(1).c_str(), length, buf, found);
  } else if (c == "del") {
    int32_t status = 0;
    qex::SYMDEL(Fstr(arg(1)), status);
    std::printf("del %s status %d\n", arg(1).c_str(), status);
  } else if (c == "scope") {
    qex::SYMSCP(num(w, 1, line));
  } else if (c == "list") {
    qex::SYMLST(num(w, 1, line));
  } else if (c == "listp") {
    qex::SYMLSP(Fstr(arg(1)));
  } else if (c == "listf") {
    std::string file = w.size() > 4 ? w[4] : std::string();
    qex::SYMLSF(num(w, 1, line), Fstr(arg(2)), Fstr(arg(3)), Fstr(file));
  } else if (c == "dump") {
    qex::SYMDMP();
  } else if (c == "counts") {
    int32_t number = 0, locals = 0, globals = 0;
    qex::SYMCSC(number);
    qex::SYMCNL(locals);
    qex::SYMCNG(globals);
    std::printf("scope %d locals %d globals %d scopes %zu\n", number, locals, globals,
                qex::core().sym.scopes.size());
  } else if (c == "new") {
    int32_t h = 0;
    qex::strnew(h);
    std::printf("new %d\n", h);
  } else if (c == "put") {
    std::string text = rest(line, 2);
    qex::strput(num(w, 1, line), Fstr(text), static_cast<int32_t>(text.size()));
  } else if (c == "get") {
    int32_t width = w.size() > 2 ? num(w, 2, line) : 1024;
    std::vector<char> buf(static_cast<size_t>(width > 0 ? width : 1));
    int32_t length = 0;
    qex::strget(num(w, 1, line), Fstr(buf.data(), width), length);
    std::printf("get %s [%.*s] length %d\n", arg(1).c_str(), width, buf.data(), length);
  } else if (c == "rel") {
    qex::strrel(num(w, 1, line));
  } else if (c == "pool") {
    show_pool();
  } else if (c == "strlst") {
    qex::strlst();
  } else if (c == "fill" && arg(1) == "strings") {
    int32_t n = num(w, 2, line);
    for (int32_t i = 0; i < n; ++i) {
      std::string text = "s" + std::to_string(host.filled.size() + 1);
      host.filled.push_back(qex::strmak(Fstr(text), static_cast<int32_t>(text.size())));
    }
  } else if (c == "fill" && arg(1) == "vars") {
    // N variables NAME<i> (KIND "global" gives ".G<i>") with values of varied lengths.
    int32_t n = num(w, 2, line);
    std::string prefix = arg(3) == "global" ? ".G" : arg(3);
    for (int32_t i = 1; i <= n; ++i) {
      std::string name = prefix + std::to_string(i);
      std::string value(static_cast<size_t>(i % 13), static_cast<char>('a' + i % 26));
      value += "=" + std::to_string(i * 37);
      qex::SYMSET(Fstr(name), Fstr(value), static_cast<int32_t>(value.size()));
    }
  } else if (c == "release") {
    int32_t every = num(w, 1, line);
    for (size_t i = 0; i < host.filled.size(); i += static_cast<size_t>(every)) qex::strrel(host.filled[i]);
  } else if (c == "push" || c == "pop") {
    char s = arg(1)[0];
    int32_t n = num(w, 2, line);
    int32_t& top = host.stacks[s];
    for (int32_t i = 0; i < n; ++i) {
      if (c == "push") {
        qex::STKPSH(top, host.pushed[s]++ * 3 + s);
      } else {
        int32_t value = 0;
        qex::STKPOP(top, value);
      }
    }
  } else if (c == "stack") {
    show_stack(arg(1)[0]);
  } else if (c == "cache" && arg(1) == "write") {
    std::string text = rest(line, 2);
    int32_t status = 0;
    qex::SRCWRC(Fstr(text), static_cast<int32_t>(text.size()), status);
    std::printf("cache write status %d\n", status);
  } else if (c == "cache" && arg(1) == "read") {
    char buf[128];
    int32_t length = 0, status = 0;
    qex::SRCRDC(Fstr(buf, sizeof buf), length, status);
    std::printf("cache read status %d [%.*s]\n", status, length, buf);
  } else if (c == "bits") {
    int32_t one = 1;
    for (size_t i = 1; i < w.size(); ++i) BITSET(host.bits, num(w, i, line), one);
  } else if (c == "trace") {
    qex::set_trace(flag(arg(1), line), num(w, 2, line) != 0);
  } else if (c == "send") {
    send(arg(1));
  } else if (c == "recv") {
    recv(arg(1));
  } else if (c == "cat") {
    std::ifstream in(arg(1));
    std::string text;
    while (std::getline(in, text)) std::printf("%s\n", text.c_str());
  } else if (c == "scr") {
    char name[8];
    int32_t length = 0, handle = 0;
    qex::SYMSCR(Fstr(name, 8), length, handle);
    std::printf("scr [%.*s] handle %d\n", length, name, handle);
  } else if (c == "zemhome") {
    std::string dir = std::filesystem::absolute(arg(1)).string();
    ::setenv("ZEMHOME", dir.c_str(), 1);
  } else if (c == "program") {
    qex::core().line.program.f().set(arg(1));
  } else if (c == "qexini") {
    int32_t one = 1, zero = 0;
    qex::QEXENV(one, Fstr(""), zero, Fstr(""), zero);
    qex::SRCINI();
    qex::engine_reset();
  } else if (c == "fakes") {
    qextest::fake::install();
  } else if (c == "graphics") {
    qex::QEXGRA();
  } else if (c == "reserved") {
    qex::core().sym.hooks.reserved = qex::QEXGCM;
  } else if (c == "device") {
    VALOFS(1, num(w, 1, line));
  } else if (c == "serve") {
    Served a;
    a.code = num(w, 1, line);
    a.status = num(w, 2, line);
    if (w.size() > 5) {
      a.point = true;
      a.x = std::atof(arg(3).c_str());
      a.y = std::atof(arg(4).c_str());
      a.key = num(w, 5, line);
    }
    served.push_back(a);
  } else if (c == "read") {
    read_lines(w.size() > 1 ? num(w, 1, line) : 100000);
  } else if (c == "testmode") {
    qex::core().eng.test = arg(1) == "on" ? 1 : 0;
  } else if (c == "setenv") {
    ::setenv(arg(1).c_str(), rest(line, 2).c_str(), 1);
  } else if (c == "echomode") {
    const std::string& m = arg(1);
    qex::core().eng.echo = m == "on" ? qex::kEchoOn : m == "brief" ? qex::kEchoBrief : qex::kEchoOff;
  } else if (c == "severity") {
    qex::SourceBlock& src = qex::core().src;
    int32_t& word = arg(1) == "warning" ? src.wrnact : src.erract;
    if (word > 0) qex::strrel(word);
    if (arg(2) == "ignore") {
      word = 0;
    } else if (arg(2) == "fail") {
      word = -1;
    } else {
      word = qex::strmak(Fstr(arg(3)), static_cast<int32_t>(arg(3).size()));
    }
  } else if (c == "usage") {
    qex::QEXUSG(num(w, 1, line));
  } else if (c == "show") {
    int32_t capacity = std::max(num(w, 1, line), 0), status = 0;
    std::string field(static_cast<size_t>(capacity), ' ');
    int32_t length = capacity;
    qex::QEXSHO(Fstr(rest(line, 2)), Fstr(field.data(), capacity), length, status);
    std::printf("show %d [%s]\n", status, status == 0 ? field.substr(0, static_cast<size_t>(length)).c_str() : "");
  } else if (c == "thread") {
    Ftext<qex::kThreadName> name(arg(1));
    int32_t status = 0;
    qex::THRCRE(name, status);
    std::printf("thread %s status %d\n", arg(1).c_str(), status);
  } else if (c == "functions") {
    qex::evl_register();
  } else if (c == "directives") {
    qex::smg_register();
    qex::dir_register();
  } else if (c == "popup") {
    qex::MenuSystem& m = qex::core().hooks.menus;
    m.window_start = window_start;
    m.popup = scripted_popup;
    for (size_t i = 1; i < w.size(); ++i) picks.push_back(num(w, i, line));
  } else if (c == "body") {
    int32_t code = num(w, 1, line);
    if (code < 1 || code > 100) usage(line);
    standin[code] = rest(line, 2);
    qex::set_function_body(code, standin_body);
  } else if (c == "chars") {
    std::string a = w.size() > 2 ? w[2] : std::string(), b = w.size() > 3 ? w[3] : std::string();
    qex::QEXENV(num(w, 1, line), Fstr(a), static_cast<int32_t>(a.size()), Fstr(b), static_cast<int32_t>(b.size()));
  } else if (c == "path") {
    std::string list = rest(line, 2);
    int32_t status = 0;
    qex::SRCPTH(num(w, 1, line), Fstr(list), status);
    const qex::SearchPath& p = qex::core().src.paths[static_cast<size_t>(num(w, 1, line) - 1)];
    std::printf("path %d status %d:", num(w, 1, line), status);
    for (int32_t i = 0; i < p.count; ++i) std::printf(" %s", relative(qex::strview(p.dir[static_cast<size_t>(i)])).c_str());
    std::printf("\n");
  } else if (c == "find") {
    char buf[128];
    qex::SRCFND(Fstr(buf), Fstr(arg(1)), num(w, 2, line));
    std::printf("find %s %d: %s\n", arg(1).c_str(), num(w, 2, line), relative(Fstr(buf).trim()).c_str());
  } else if (c == "run") {
    std::string args = rest(line, 2);
    int32_t status = 0;
    qex::SRCFIL(Fstr(arg(1)), Fstr(args), status);
    qex::SourceBlock& src = qex::core().src;
    std::printf("run %s status %d", arg(1).c_str(), status);
    if (status == 0) std::printf(": %s%s", relative(src.filnam.trim()).c_str(), src.qkache ? " (cached)" : "");
    std::printf("\n");
  } else if (c == "watch") {
    int32_t status = 0;
    qex::SRCWAT(Fstr(arg(1)), status);
    std::printf("watch %s status %d\n", arg(1).c_str(), status);
  } else if (c == "raw") {
    raw(w.size() > 1 ? num(w, 1, line) : 100000);
  } else if (c == "record") {
    int32_t status = 0;
    bool off = arg(1) == "off";
    MESWAT(off ? 1 : 2, Fstr(off ? std::string() : arg(1)), status);
    qex::core().line.watching = off ? 0 : 1;
    qex::core().line.watch_commands = !off && w.size() > 2 && w[2] == "commands" ? 1 : 0;
    if (status != 0) std::printf("record %s status %d\n", arg(1).c_str(), status);
  } else if (c == "encode") {
    std::string header = rest(line, 3);
    int32_t status = 0;
    qex::ENCFIL(Fstr(arg(1)), Fstr(arg(2)), Fstr(header), status);
    std::printf("encode %s status %d\n", arg(2).c_str(), status);
  } else if (c == "header") {
    char buf[128];
    int32_t status = 0;
    qex::ENCHDR(Fstr(arg(1)), Fstr(buf), status);
    std::printf("header %s status %d: %s\n", arg(1).c_str(), status, Fstr(buf).str().c_str());
  } else if (c == "kfile") {
    qex::core().kf.caching_off = arg(1) == "off" ? 1 : 0;
  } else if (c == "where") {
    qex::SourceBlock& src = qex::core().src;
    std::printf("where: %s depth %d thread %d\n", qex::source_type_name(src.filtyp), src.depth, qex::THRCUR());
  } else if (c == "write") {
    write_file(arg(1));
  } else if (c == "generate") {
    std::ofstream out(arg(1), std::ios::trunc);
    for (int32_t i = 1; i <= num(w, 2, line); ++i) out << "line " << i << "\n";
  } else if (c == "command") {
    start_command(arg(1));
  } else if (c == "ask") {
    ask_text(rest(line, 1));
  } else if (c == "asknum") {
    ask_number(rest(line, 1));
  } else if (c == "query") {
    query(arg(1), w.size() > 2 ? w[2] : std::string());
  } else if (c == "value") {
    char buf[1024];
    int32_t length = 0, found = 0;
    qex::SYMVAL(Fstr(arg(1)), Fstr(buf, sizeof buf), length, found);
    std::printf("value %s = [%.*s] found %d\n", arg(1).c_str(), length, buf, found);
  } else if (c == "atool") {
    int32_t status = 0;
    std::string command = rest(line, 1);
    ::QEXATL(Fstr(command), status);
    const qex::LineBlock& l = qex::core().line;
    std::printf("atool %s: status %d", command.c_str(), status);
    if (status == 0) std::printf(" [%.*s]", l.length, l.line.c);
    std::printf("\n");
  } else if (c == "tools") {
    std::string prefix = w.size() > 1 ? w[1] : std::string();
    ::QEXLAT(Fstr(prefix), static_cast<int32_t>(prefix.size()));
  } else {
    usage(line);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  int32_t status = 0;
  BASEINIT(status);
  MESIAM(Fstr("QEXHOST"));
  CALL_SetCall(BASE_Call(65, slot_routine(&host_exit)));

  DIRBD();
  FUNBD();
  qex::strini();
  qex::SYMINI();
  qex::STKINI();
  BITCRE(host.bits, status);

  std::ifstream file;
  std::istream* in = &std::cin;
  if (argc > 1) {
    file.open(argv[1]);
    if (!file) {
      std::printf("qexhost: cannot open %s\n", argv[1]);
      return 1;
    }
    in = &file;
  }
  host.script = in;
  std::string line;
  while (std::getline(*in, line)) run(line);
  int32_t kind = 1;
  host_exit(kind);
}

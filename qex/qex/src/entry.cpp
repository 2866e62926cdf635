// The entry routines behind the base library's slots: the program's next line (with the
// requests the line engine hands to the program), prompts, start-up macros, QEX tools, the
// interpreter's start and end.
#include "qex/entry.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "afile/afile.h"
#include "dgsys/dgsys.h"
#include "mobase/base.h"
#include "mobase/chr.h"
#include "mobase/date.h"
#include "mobase/lun.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/pager.h"
#include "mobase/qexports.h"
#include "mobase/watch.h"
#include "qex/cache.h"
#include "qex/core.h"
#include "qex/dirsys.h"
#include "qex/engine.h"
#include "qex/kfile.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/reserved.h"
#include "qex/screen.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strlist.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"
#include "stubs/prsdm.h"

namespace qex {

namespace {

// Connects the program to the line engine through blocks shared in core(): the entry, line, source
// and fault blocks. A read enters at RDLINE, which calls the engine again and again, serving each
// request it raises through the fault block, until a line is ready. The prompt routines keep one
// current and one saved prompt, and the time routines measure from stamps that they renew or
// shift. QEXINI has to run before the tables and sources are used; QEXRLS takes them down again,
// after which QEXINI can start afresh.
EntryBlock& E() { return core().ent; }
LineBlock& L() { return core().line; }
SourceBlock& S() { return core().src; }

constexpr int32_t kShowMax = 1024;

// The length is held between 0 and the size of the text, so -1 gives an empty view. The result
// points into the caller's text and must not outlive it.
std::string_view head(Fstr text, int32_t length) {
  return {text.data(), static_cast<size_t>(std::clamp(length, 0, text.len()))};
}

// The prompt before a terminal read: shown through the base library, which hands it to slot
// 56 and keeps it from coming back as the program's prompt.
void show_prompt() { ::QEXDPR(); }

// Reserved variables are answered when a name is no variable of the tables.
void reserved(Fstr name, Fstr value, int32_t& length, int32_t& found) { QEXGCM(name, value, length, found); }

// One request of the line engine, served for the program through the exchange area.
void serve(int32_t request) {
  // Cases that need input copy it out of the fault block with mode 1, and those with a result
  // write it back with mode 2 together with the status. The directive that raised the request
  // finds both there on its next entry.
  FaultBlock& f = core().eng.fault;
  int32_t st = 0;
  switch (request) {
    case kRequestShow: {
      Ftext<kShowMax> text, result;
      QEXFLC(1, text, st);
      SHOWS(text.f().sub(0, f.text_length), result, st);
      QEXFLC(2, result, st);
      return;
    }
    case kRequestPoint: {
      int32_t key = 0, mode = 0, flags = 0;
      double x = 0, y = 0;
      QEXFLP(1, key, mode, x, y, flags, st);
      if (mode == -12 && VALDG(1) == 0) {
        st = -27;
      } else if (mode == -109 && PRSDM7(1) == 0) {
        st = -55;
      } else {
        PRSDM4(mode, flags, x, y, key, st);
      }
      QEXFLP(2, key, mode, x, y, flags, st);
      return;
    }
    case kRequestPush: {
      int32_t key = 0, mode = 0, flags = 0;
      double x = 0, y = 0;
      QEXFLP(1, key, mode, x, y, flags, st);
      PRSDM3(x, y, key, st);
      QEXFLP(2, key, mode, x, y, flags, st);
      return;
    }
    case kRequestFlush: PRSDM2(); return;
    case kRequestLast: {
      int32_t key = 0, mode = 0, flags = 0;
      double x = 0, y = 0;
      QEXFLP(1, key, mode, x, y, flags, st);
      PRSDM1(x, y, st);
      QEXFLP(2, key, mode, x, y, flags, st);
      return;
    }
    case kRequestNumber: {
      double value = 0;
      // Without the device the status -1 goes back with the value 0; the answer is written in both
      // cases, so the status is what tells them apart.
      if (VALDG(2) != 0) {
        int32_t n = 0;
        DGNUMB(n);
        value = n;
        st = 0;
      } else {
        st = -1;
      }
      QEXFLD(2, value, st);
      return;
    }
    // An unknown request leaves the fault block as it is, and RDLINE goes back to the engine.
    default: return;
  }
}

// The command file that stands in for the interpreter: one record, or the end of the file.
void read_command_file(Fstr line, int32_t& endflag) {
  EntryBlock& e = E();
  int32_t length = 0, st = 0;
  MREADA(e.command_unit, line, length, st);
  if (st == 0) {
    endflag = 0;
    return;
  }
  // A positive status is a read error and is reported; a negative one is the plain end of the
  // file. Both close the file and end the reading.
  if (st > 0) {
    MESINT(st);
    WARN(Fstr("Cannot read file, status code %1%"), -1);
  }
  ACLOSE(e.command_unit);
  // Zero means that no command file is open, so the next RDLINE goes to the line engine.
  e.command_unit = 0;
  line.clear();
  endflag = 1;
}

// The clock: local time of day and date, the process's CPU seconds and I/O operations.
struct Clock {
  int32_t date[7];  // year, month, day, hour, minute, second, centisecond
  int32_t cs_of_day;
  double cpu, io;
};
// Declared ahead because the stamp routines and QEXINI use it before its body at the end.
Clock clock_now();

}  // namespace

// ---- the program's lines -----------------------------------------------------------------

void RDLINE(Fstr line, int32_t& endflag) {
  if (E().command_unit != 0) {
    read_command_file(line, endflag);
    return;
  }
  // Zero makes the first round skip serve. The number of a served request is passed back into
  // QEXRDX, which sets the next one or 0 when the line is ready.
  int32_t request = 0;
  do {
    if (request != 0) serve(request);
    QEXRDX(line, request);
  } while (request != 0);
  // Terminal input has ended, or there is no terminal to read (QEXNTT, no inter-application
  // link): the line is "QUIT" or the end-of-input line, and the reader learns of the end, so
  // that a prompt waiting for a reply ends its command instead of asking forever.
  const SourceBlock& s = S();
  // A missing terminal counts as the end only at depth 1 and with no link open; tty_ends counts at
  // any depth.
  const bool ended = s.tty_ends > 0 || (L().no_terminal && s.depth == 1 && QIACOPEN() == 0);
  // The flag is raised only while the terminal is the current source, so lines from a macro are
  // still delivered normally.
  endflag = s.filtyp == kSrcTerminal && ended ? 1 : 0;
}

void RDLINE2(Fstr line, int32_t& endflag) { qex::RDLINE(line, endflag); }

// ---- prompts -------------------------------------------------------------------------------

void QEXPRM(Fstr prompt) {
  EntryBlock& e = E();
  int32_t n = std::min(prompt.lenchr(), kPromptMax);
  if (n > 0) e.prompt.f().set(head(prompt, n));
  // A blank prompt leaves the old text in place and sets only the length to 0. Readers must go by
  // the length.
  e.prompt_length = n;
}

void QEXSPR(Fstr prompt, const int32_t& length) {
  EntryBlock& e = E();
  // There is room for one saved prompt: a second call before QEXRPR overwrites the first saved
  // one.
  e.saved = e.prompt;
  e.saved_length = e.prompt_length;
  int32_t n = std::clamp(length, 0, std::min(prompt.len(), kPromptMax));
  if (n > 0) e.prompt.f().set(head(prompt, n));
  e.prompt_length = n;
  e.saved_flag = 1;
}

// Restores whatever was saved last without testing saved_flag, so it belongs after a QEXSPR.
void QEXRPR() {
  EntryBlock& e = E();
  e.prompt = e.saved;
  e.prompt_length = e.saved_length;
  e.saved_flag = 0;
}

void QEXEOF(Fstr text) {
  LineBlock& l = L();
  int32_t n = std::min(text.lenchr(), kPromptMax);
  l.eof_line.f().set(head(text, n));
  l.eof_length = n;
}

void QEXDPR() {
  EntryBlock& e = E();
  std::string shown;
  if (e.stamps || e.stamp_once) {
    Ftext<64> stamp;
    int32_t n = 0;
    QEXPTS(stamp, n);
    shown.assign(head(stamp, n));
    shown += ' ';
  }
  shown.append(head(e.prompt, e.prompt_length));
  shown += ": ";
  // Takes off the two characters just added, so that a temporary prompt appears exactly as it was
  // given, without the colon.
  if (e.saved_flag) shown.resize(shown.size() - 2);
  // &DATA goes before &TEST when both are active, and only one mark is shown. The prompt Command
  // under &TEST alone becomes "(&TEST) Command: ".
  if (L().data_active) {
    shown = "(&DATA) " + shown;
  } else if (core().eng.test) {
    shown = "(&TEST) " + shown;
  }
  PRMSTR(Fstr(shown), -1);
  e.stamp_once = 0;
}

// ---- start-up macros and QEX tools ---------------------------------------------------------

void QEXSTU(Fstr name) {
  Ftext<128> file;
  SRCFND(file, name, 4);
  // Having no startup file is normal and gives no message; only a file that was found and could
  // not be read does.
  if (Fstr(file).blank()) return;
  int32_t st = 0;
  SRCFIL(file, Fstr(""), st);
  if (st != 0) {
    queue_value(file.trim());
    QEXMSG(1, Fstr("Unable to read QEX startup file %1%"));
  }
}

void QEXLIN(Fstr line) {
  int32_t st = 0;
  SRCWRC(line, line.lenchr(), st);
  if (st != 0) {
    QEXMSG(2, Fstr("Command cache full"));
    return;
  }
  SRCCSH();
}

void QEXATL(Fstr command, int32_t& status) {
  // Stays -1 on the way out unless a file is found, so the caller can tell that the command was
  // not taken.
  status = -1;
  Ftext<kLineMax> copy(command.all());
  CHRJST(copy, -1);
  std::string_view text = copy.trim();
  size_t blank = text.find(' ');
  std::string word(text.substr(0, blank));
  std::string rest;
  if (blank != std::string_view::npos) {
    rest.assign(text.substr(blank + 1));
    // Drops further blanks between the command and its arguments: with two blanks between PLOT and
    // A B, the word is PLOT and the rest is A B.
    rest.erase(0, rest.find_first_not_of(' '));
  }
  Ftext<128> dir;
  if (!word.empty()) EDIR(Fstr(word), dir);
  Ftext<128> file;
  // A word that names a directory is not looked up; file then stays blank and the command counts
  // as not found.
  if (!word.empty() && Fstr(dir).blank()) SRCFND(file, Fstr(word), 3);
  if (Fstr(file).blank()) {
    trace(Trace::gen, "NOT found in ATOOL, or could not be run");
    return;
  }
  std::string run = "&RUN " + file.str();
  if (!rest.empty()) run += " " + rest;
  LineBlock& l = L();
  l.line.f().set(run);
  // The line block holds at most kLineMax characters, so the length is cut to match the stored
  // text.
  l.length = std::min(static_cast<int32_t>(run.size()), kLineMax);
  S().reread = 1;
  S().qatool = 1;
  core().eng.post_skip = 1;
  if (l.watching && l.watch_commands) ECHBAK();
  trace(Trace::gen, "found in ATOOL: %1%", file.trim());
  status = 0;
}

void QEXLAT(Fstr prefix, const int32_t& length) {
  std::string p(head(prefix, length));
  const std::string patterns[2] = {p + "*.QEX", p + "*.VAD"};
  const SearchPath& path = S().paths[2];
  std::vector<std::string> dirs;
  for (int32_t i = 0; i < path.count; ++i) {
    Ftext<128> out;
    int32_t st = 0;
    ESUB(Fstr(strview(path.dir[static_cast<size_t>(i)])), L().program, out, st);
    // The directories are expanded into a list of their own before any search. One whose
    // substitution fails is passed over without a message.
    if (st == 0) dirs.push_back(out.str());
  }
  for (const std::string& dir : dirs) {
    int32_t count = 0, width = 0, st = 0, off = 1;
    // Messages are off during the file search only. Afterwards they return to the state in
    // messages_off, so a user who had turned them off does not get them back on.
    MESOFF(off);
    for (const std::string& pattern : patterns) FUNLFI(Fstr(pattern), Fstr(dir), 1, 1, count, width, st);
    if (L().messages_off) {
      MESOFF(off);
    } else {
      MESON();
    }
    bool stopped = false;
    if (count > 0) {
      FUNSRT();
      // Taken from the list itself after sorting, because the loop below uses it to index that
      // list.
      count = core().lst.count;
      int32_t wst = 0;
      P23WRT(Fstr(" "), wst);
      std::string title = "ATOOL directory " + dir;
      if (wst == 0) P23WRT(Fstr(title), wst);
      // Four names to a row: six names give rows 1 to 4 and 5 to 8, the last two places blank. A
      // failed write ends the loop.
      for (int32_t i = 1; i <= count && wst == 0; i += 4) {
        for (int32_t k = i; k < i + 4; ++k) {
          Ftext<kListWidth> name;
          if (k <= count) LSTGET(name, k);
          // A blank stands in for a missing name, so that each of the four places in the format
          // has a value queued.
          queue_value(name.trim().empty() ? std::string_view(" ") : name.trim());
        }
        Ftext<80> line;
        int32_t n = 0;
        MESSUB(Fstr("%1,19% %2,19% %3,19% %4,19%"), line, n);
        P23WRT(line.f().sub(0, n), wst);
      }
      stopped = wst != 0;
    }
    LSTCLR();
    // The list is cleared before this return as well; a failed write also skips the directories
    // that remain.
    if (stopped) return;
  }
}

// ---- small entries ---------------------------------------------------------------------------

void QEXCHK() {
  const SourceBlock& s = S();
  E().menu_source = screen_menu_type(s.filtyp) || s.filtyp == kSrcDigitizer || s.filtyp == kSrcTablet ? 1 : 0;
}

void QEXTTD() {
  EntryBlock& e = E();
  if (!e.tty_request) return;
  SRCTTY();
  // Read after SRCTTY, so it is the depth of the terminal level just added. QEXTTX compares
  // against it.
  e.tty_depth = S().depth;
  trace(Trace::gen, "pushing TTY (QEXTTD)");
}

void QEXTTX() {
  EntryBlock& e = E();
  if (!e.tty_request) return;
  e.tty_request = 0;
  // The level is ended only if it is still the current one. If another source has been opened or
  // the level has already gone, SRCRTN would end the wrong source.
  if (S().depth == e.tty_depth && S().filtyp == kSrcTerminal) {
    SRCRTN();
    e.tty_depth = 0;
    trace(Trace::gen, "popping TTY (QEXTTX)");
  } else {
    trace(Trace::gen, "not popping TTY (QEXTTX)");
  }
}

// RDLINE reads this flag to decide whether terminal input has ended; SRCYTT clears it.
void nttsetC() { L().no_terminal = 1; }
void QEXNTT() { nttsetC(); }

void QEXPRG(Fstr name) { L().program.f().set(name.trim()); }
void QEXGPR(Fstr name) { name.set(L().program.trim()); }

// Without this call &GETPOINT, &PUSHPOINT and &GETLASTPOINT refuse their line as coming from a
// program without graphics.
void QEXGRA() { E().point_input = 1; }

void QEXINF(const int32_t& code, int32_t& value) {
  switch (code) {
    case 1: value = S().filtyp; break;
    case 2: value = S().depth; break;
    case 3: value = 1; break;
    // An unknown code leaves value as the caller had it.
    default: break;
  }
}

void QEXOFF() { L().suppress = 1; }

void SHOWS(Fstr keyword, Fstr result, int32_t& status) {
  Ftext<kShowMax + 1> answer;
  // Stands as the answer unless the hook sets another status.
  status = 1;
  core().hooks.program_show(answer, keyword, status);
  result.set(answer.trim());
}

void iacttyC() {
  if (S().filtyp == kSrcIac) S().filtyp = kSrcTerminal;
}

void QEXFLC(const int32_t& mode, Fstr text, int32_t& status) {
  FaultBlock& f = core().eng.fault;
  // Mode 1 hands the text out and sets the caller's status to 0; mode 2 takes text and status in.
  // Another mode does nothing. QEXFLP and QEXFLD follow the same rule.
  if (mode == 1) {
    text.set(head(f.text, f.text_length));
    status = 0;
  } else if (mode == 2) {
    f.text.f().set(text.all());
    f.text_length = std::min(text.lenchr(), kLineMax);
    f.status = status;
  }
}

void QEXFLP(const int32_t& mode, int32_t& key, int32_t& mode_word, double& x, double& y, int32_t& flags,
            int32_t& status) {
  FaultBlock& f = core().eng.fault;
  if (mode == 1) {
    key = f.key;
    mode_word = f.mode;
    x = f.x;
    y = f.y;
    flags = f.flags;
    status = 0;
  } else if (mode == 2) {
    f.key = key;
    f.mode = mode_word;
    f.x = x;
    f.y = y;
    f.flags = flags;
    f.status = status;
  }
}

void QEXFLD(const int32_t& mode, double& value, int32_t& status) {
  FaultBlock& f = core().eng.fault;
  if (mode == 1) {
    // The number travels in the X field of the fault block, so it shares that field with point
    // requests and overwrites a coordinate left there.
    value = f.x;
    status = 0;
  } else if (mode == 2) {
    f.x = value;
    f.status = status;
  }
}

void QEXRDM(int32_t& seed, int32_t& status) {
  const EntryBlock& e = E();
  // Zero means that no seed was set, so QEXRDS with 0 brings back the seed made from the clock.
  if (e.seed != 0) {
    seed = e.seed;
    status = 0;
    return;
  }
  // Second times minute, plus day times 100000, plus the stamp: day 15, minute 20, second 30 and
  // stamp 372304 give 600 + 1500000 + 372304 = 1872904. The stamp moves with each QEXPTV, so later
  // calls can give another seed.
  seed = e.started[5] * e.started[4] + e.started[2] * 100000 + e.stamp_cs;
  status = 1;
}

void QEXRDS(const int32_t& seed) {
  E().seed = seed;
  core().eng.settings_changed = 1;
}

// ---- time stamps and watch records ------------------------------------------------------------

void QEXPTV(Fstr text, double& elapsed, double& cpu, double& io, int32_t& precision) {
  EntryBlock& e = E();
  Clock c = clock_now();
  char buf[16];
  // Always nine characters with the closing blank; QEXPTS takes exactly that many.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d ", c.date[3], c.date[4], c.date[5]);
  text.set(buf);
  int32_t cs = c.cs_of_day - e.stamp_cs;
  // Corrects a span over midnight by the 8640000 hundredths of a day: from 8639900 to 100 is
  // -8639800, which becomes 200, or 2.00 seconds. A span of a day or more cannot be told from a
  // shorter one.
  if (cs < 0) cs += 8640000;
  elapsed = cs / 100.0;
  cpu = c.cpu - e.stamp_cpu;
  io = c.io - e.stamp_io;
  precision = 0;
  // The stamps move to now, so each call measures from the one before it.
  e.stamp_cs = c.cs_of_day;
  e.stamp_cpu = c.cpu;
  e.stamp_io = c.io;
}

void QEXPTF(const int32_t& code) {
  if (core().env.timer_off) return;
  EntryBlock& e = E();
  double cpu = 0, io = 0;
  OSCPU(cpu);
  OSDIO(io);
  // Code 1 notes the usage so far, and another code shifts the stamps so that usage in between
  // does not count. With a CPU stamp of 10, code 1 at 12 keeps 2; resuming at 15 sets the stamp to
  // 13, and at 16 the usage is 3. Clock time is not held back.
  if (code == 1) {
    e.elapsed_cpu = cpu - e.stamp_cpu;
    e.elapsed_io = io - e.stamp_io;
  } else {
    e.stamp_cpu = cpu - e.elapsed_cpu;
    e.stamp_io = io - e.elapsed_io;
  }
}

void QEXPTS(Fstr text, int32_t& length) {
  Ftext<16> time;
  double elapsed = 0, cpu = 0, io = 0;
  int32_t precision = 0;
  // Making a stamp also renews the measuring point, so a stamped prompt shows the usage since the
  // last stamp.
  QEXPTV(time, elapsed, cpu, io, precision);
  std::string out(time.c, 9);
  auto number = [&](double v, int32_t decimals) {
    Ftext<32> t;
    int32_t n = 0;
    CHRNUM(v, decimals, t, n);
    return std::string(head(t, n));
  };
  out += number(elapsed, 2) + " " + number(cpu, 2) + " " + number(io, precision);
  text.set(out);
  length = std::min(static_cast<int32_t>(out.size()), text.len());
}

void QEXWEC(Fstr text) {
  const LineBlock& l = L();
  // Both watch switches must be on, and nothing is recorded while the source is encoded, which
  // keeps its coordinates out of the watch record.
  if (!l.watching || !l.watch_coordinates || encoded_source()) return;
  ECHBAK();
  std::string rec = "|>* " + std::string(text.trim()) + " *<|";
  ECHLIN(Fstr(rec), static_cast<int32_t>(rec.size()));
}

void QEXWPT(const double& x, const double& y, const int32_t& key, const int32_t& with_key) {
  const LineBlock& l = L();
  if (!l.watching || !l.watch_coordinates || encoded_source()) return;
  ECHBAK();
  MESDBL(x, -1);
  MESDBL(y, -1);
  // Queued only when the format uses it. The key is the third value although the record shows it
  // first, hence %3% before %1%.
  if (with_key) MESINT(key);
  Ftext<256> rec;
  int32_t n = 0;
  MESSUB(Fstr(with_key ? "|>* %3% %1% %2% *<|" : "|>* %1% %2% *<|"), rec, n);
  ECHLIN(rec, n);
}

// ---- start and end -------------------------------------------------------------------------

void QEXINI() {
  Core& c = core();
  EntryBlock& e = c.ent;
  // A repeated call changes nothing until QEXRLS has cleared the flag, so settings made since the
  // start survive it.
  if (e.initialised) return;
  e.initialised = 1;
  Clock now = clock_now();
  std::copy(now.date, now.date + 7, e.started);
  e.stamp_cs = now.cs_of_day;
  e.stamp_cpu = now.cpu;
  e.stamp_io = now.io;
  MEMINI();
  // QEXRLS takes the stack, string, symbol and source stores down in the reverse of this order;
  // keep the two routines in step when adding one.
  STKINI();
  strini();
  SYMINI();
  SRCINI();
  QEXDBG(-100);
  LineBlock& l = c.line;
  l.watching = l.watch_commands = l.watch_coordinates = 0;
  l.messages_off = 0;
  l.abbreviations = 0;
  l.suppress = 0;
  l.data_active = l.data_depth = 0;
  l.args.f().clear();
  l.args_length = l.args_parsed = l.args_allowed = 0;
  // Brings the base library in line with messages_off, set to 0 above.
  MESON();
  e.messages_all = 0;
  e.stamps = e.stamp_once = 0;
  e.saved_flag = 0;
  e.tty_request = e.tty_depth = 0;
  e.seed = 0;
  engine_reset();  // echo &OFF, no &TEST, no repetition or post-step skip, no fault
  c.src.reread = 0;
  l.encoded = 0;
  c.kf.caching_off = 0;
  SMGINI();
  int32_t one = 1, zero = 0;
  QEXENV(one, Fstr(""), zero, Fstr(""), zero);
  c.hooks.prompt = show_prompt;
  c.sym.hooks.reserved = reserved;
}

void QEXRLS(const int32_t& close_watch) {
  Core& c = core();
  if (!c.ent.initialised) return;
  // The sources end first, while the symbol and string tables they may still need exist.
  SRCSTP();
  SRCQIT();
  LSTCLR();
  // The menu stores go with the interpreter; the menus of the levels were ended above.
  c.hooks.menus.close_stores();
  SYMFRE();
  strfre();
  forget_symbols();
  STKQIT();
  // Nothing received is held any more.
  for (auto* seen : {&c.env.seen_qex, &c.env.seen_user, &c.env.seen_source}) seen->clear();
  // With close_watch 0 an open watch file is left open and stays marked as watching.
  if (close_watch && c.line.watching) {
    int32_t st = 0, closing = 1;
    MESWAT(closing, Fstr(""), st);
    c.line.watching = 0;
  }
  c.ent.initialised = 0;
}

void QEXQIT() {
  int32_t close_watch = 1;
  QEXRLS(close_watch);
}

namespace {

Clock clock_now() {
  Clock c{};
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::localtime_r(&ts.tv_sec, &tm);
  // Whole hundredths, rounded down: 999999999 nanoseconds give 99, so the value never reaches 100.
  int32_t cs = static_cast<int32_t>(ts.tv_nsec / 10000000);
  // The C library counts years from 1900 and months from 0.
  c.date[0] = tm.tm_year + 1900;
  c.date[1] = tm.tm_mon + 1;
  c.date[2] = tm.tm_mday;
  c.date[3] = tm.tm_hour;
  c.date[4] = tm.tm_min;
  c.date[5] = tm.tm_sec;
  c.date[6] = cs;
  // At 01:02:03.04 this is 3723 seconds times 100 plus 4, or 372304. It starts again from 0 at
  // local midnight, which QEXPTV allows for.
  c.cs_of_day = ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 100 + cs;
  OSCPU(c.cpu);
  OSDIO(c.io);
  return c;
}

}  // namespace

}  // namespace qex

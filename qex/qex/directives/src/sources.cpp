// The directives of sources and files: &RUN, &RUNWATCH, &TTY, &WATCH, &CONV_WATCH_TO_QEX,
// &DATA, &SYSTEM, &PAUSE, &TEST, &QEXPATH / &MENUPATH / &ATOOL, &WORKSPACE, &ENCODE, &TB, and
// the report of &KFILE&.
#include <algorithm>
#include <string>

#include "afile/afile.h"
#include "qex/dirline.h"
#include "qex/lineparts.h"
#include "mobase/chr.h"
#include "mobase/cmdtim.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/mesonf.h"
#include "mobase/prog.h"
#include "mobase/scr.h"
#include "mobase/watch.h"
#include "msgon.h"
#include "ossys/ossys.h"
#include "qex/blocksys.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/directives.h"
#include "qex/encsys.h"
#include "qex/engine.h"
#include "qex/entry.h"
#include "qex/kfile.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/traceback.h"
#include "qex/usage.h"
#include "wrksys/wrksys.h"

namespace qex {

using namespace dir;

namespace {

// Runs files, watch files, paused prompts, temporary &DATA files, operating system commands,
// search paths, workspaces and encoding. A handler parses the shared line_block, hands the work to
// a library routine, and turns a nonzero status into a message with the file or command as its %1%
// value. Handlers that need the rest of the line as typed call restore_line before reading it; the
// others restore single tokens. Values for a message must be queued before the message is issued.
// Changes to the watch file, test switch or workspace also call changed().
constexpr int32_t kRun = 21, kRunWatch = 22, kTty = 30, kWatch = 31, kConvWatch = 32, kData = 37, kPause = 9,
                  kTest = 4, kWorkspace = 26, kEncode = 62, kTb = 29;
constexpr int32_t kPathCodes[] = {34, 46, 54};  // &QEXPATH, &MENUPATH, &ATOOL by path type
constexpr int32_t kName = 128;
// The longest command line OSEXEC takes: a longer &DATA line is refused, never cut.
constexpr int32_t kDataCommand = 128;

// The rest of the line after the directive word.
std::string_view rest_of_line() { return line_from(line_block.position); }

std::string ext_lower(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a directory: a.b/c has no extension, while dir/Menu.QEX
  // gives .qex.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = name.substr(dot);
  for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return e;
}

std::string resolved(std::string_view name, int32_t kind = 0) {
  Ftext<kName> full;
  ANAME(Fstr(name), full, kind);
  return full.str();
}

void close_and_delete_data() {
  // The unit is closed before its file is deleted, and zeroed so that a second call does not close
  // it again. The block flags are cleared even if the deletion fails, so a later &DATA is not
  // taken for a nested one.
  if (engine_block.data_unit > 0) ACLOSE(engine_block.data_unit);
  engine_block.data_unit = 0;
  int32_t st = 0;
  ADELET(engine_block.data_file, st);
  if (st != 0) QEXMSG(2, Fstr("Can't delete temporary &DATA file"));
  line_block.data_active = 0;
  line_block.data_depth = 0;
}

}  // namespace

// ---- &RUN, &RUNWATCH, &TTY -------------------------------------------------------------------

void ADRUN(const int32_t&, int32_t& status) {
  status = 0;
  // Quoted strings go back into the whole line first, so that both the file name and the arguments
  // are read in their original form.
  if (!restore_line()) {
    status = -1;
    return;
  }
  QEXECX();
  Token name = next_token();
  if (name.cls != kWord || static_cast<int32_t>(name.text.size()) > kName) return usage(kRun, status);
  // The token and the rest of the line are views into the shared line block, so SRCFIL is given
  // copies.
  const std::string file(name.text);
  std::string args(strip(line_from(name.after)));
  // A single blank stands for no arguments.
  if (args.empty()) args = " ";
  int32_t st = 0;
  SRCFIL(Fstr(file), Fstr(args), st);
  if (st != 0) {
    queue_value(std::string_view(file));
    fail("Unable to run file %1%", status);
  }
}

void ADRUNW(const int32_t&, int32_t& status) {
  status = 0;
  Token name = next_token();
  if (name.cls != kWord || static_cast<int32_t>(name.text.size()) > kName) return usage(kRunWatch, status);
  const std::string file = restored(name.text);
  if (!ends_here()) return usage(kRunWatch, status);
  int32_t st = 0;
  SRCWAT(Fstr(file), st);
  if (st != 0) {
    queue_value(std::string_view(file));
    fail("Unable to run QEX watch file %1%", status);
  }
}

void ADTTY(const int32_t&, int32_t& status) {
  status = 0;
  const std::string text = restored(strip(rest_of_line()));
  if (text.empty()) {
    SRCTTY();
    return;
  }
  QEXLIN(Fstr(text));
  // The request is raised only for text that is not itself a directive.
  if (text[0] != '&') entry_block.tty_request = 1;
}

// ---- &WATCH, &CONV_WATCH_TO_QEX --------------------------------------------------------------

void ADWATC(const int32_t&, int32_t& status) {
  status = 0;
  LineBlock& l = line_block;
  Token first = next_token();
  if (first.cls != kWord) return usage(kWatch, status);
  static constexpr char kFirst[] = "&OFF    &DISPLAY";
  // Only a word that starts with & is looked up, so a file named off can still be watched. Any
  // result other than -1, 1 or 2 falls through and the word is taken as a file name.
  const int32_t k = first.text[0] == '&' ? keyword(kFirst, 8, 2, first.text) : 0;
  if (k == -1) return;  // an ambiguous word does nothing
  if (k == 2) {
    if (!ends_here()) return usage(kWatch, status);
    if (l.watching) {
      queue_value(entry_block.watch_file.trim());
      QEXMSG(0, Fstr("Watch file is %1%"));
    } else {
      QEXMSG(0, Fstr("No watch file is present"));
    }
    return;
  }
  if (k == 1) {
    if (!ends_here()) return usage(kWatch, status);
    int32_t st = 0;
    MESWAT(1, Fstr(""), st);
    // The flags must be cleared before pass_message_switches, which passes the watching flag on to
    // the base library.
    l.watching = l.watch_commands = l.watch_coordinates = 0;
    pass_message_switches();
    changed();
    return;
  }
  const std::string name = resolved(restored(first.text));
  static constexpr char kOptions[] = "&APPEND     &COMMANDS   &COORDINATES";
  bool append = false, commands = false, coordinates = false;
  // All options are read before any file is touched, so a bad or ambiguous option leaves the
  // present watch file in use.
  for (Token t = next_token(); t.cls != kEnd; t = next_token()) {
    switch (t.cls == kWord ? keyword(kOptions, 12, 3, t.text) : 0) {
      case 1: append = true; break;
      case 2: commands = true; break;
      case 3: coordinates = true; break;
      default: return usage(kWatch, status);
    }
  }
  // Starting at -1 sends an empty resolved name straight to the failure branch without a call to
  // MESWAT.
  int32_t st = -1;
  if (!name.empty()) {
    if (append) MESWAT(3, Fstr(name), st);
    // An append that fails falls back to creating the file, so the append message appears only
    // when both attempts failed.
    if (!append || st != 0) MESWAT(2, Fstr(name), st);
  }
  changed();
  if (st != 0) {
    // Watching is marked off and the name blanked, so &DISPLAY does not go on reporting the
    // earlier file.
    l.watching = 0;
    entry_block.watch_file.f().set("");
    queue_value(name.empty() ? restored(first.text) : name);
    return fail(append ? "Unable to append to watch file %1%" : "Unable to create watch file %1%", status);
  }
  l.watching = 1;
  l.watch_commands = commands ? 1 : 0;
  l.watch_coordinates = coordinates ? 1 : 0;
  entry_block.watch_file.f().set(name);
  pass_message_switches();
}

void ADCWTQ(const int32_t&, int32_t& status) {
  // Failure is assumed from the start; status becomes 0 only after the copy has been written and
  // both units closed.
  status = -1;
  // A token's text lasts until the next read.
  Token watch = next_token();
  if (watch.cls != kWord || static_cast<int32_t>(watch.text.size()) > kName) return usage(kConvWatch, status);
  const std::string from = restored(watch.text);
  Token qex = next_token();
  if (qex.cls != kWord || static_cast<int32_t>(qex.text.size()) > kName) return usage(kConvWatch, status);
  const std::string to = restored(qex.text);
  int32_t coordinates = 0;
  Token option = next_token();
  if (option.cls != kEnd) {
    if (option.cls != kWord || keyword("&COORDINATES", 12, 1, option.text) != 1 || !ends_here())
      return usage(kConvWatch, status);
    coordinates = 1;
  }
  int32_t in = 0, out = 0, st = 0;
  AOPEN(in, Fstr(from), st);
  if (st != 0) {
    queue_value(std::string_view(from));
    return fail("Unable to open file %1%", status);
  }
  ACREAT(out, Fstr(to), st);
  if (st != 0) {
    // The input is already open here and has to be closed before leaving.
    ACLOSE(in);
    queue_value(std::string_view(to));
    return fail("Unable to create file %1%", status);
  }
  Ftext<kLineMax> command;
  int32_t written = 0;
  for (;;) {
    int32_t length = 0;
    SRCRDW(in, coordinates, command, length, st);
    if (st != 0) break;
    // A blank command is written as an empty line of length 0; otherwise the length is held within
    // the buffer.
    const int32_t n = Fstr(command).blank() ? 0 : std::clamp(length, 0, kLineMax);
    MWRITA(out, command, n, written);
    if (written != 0) break;
  }
  // Both units are closed before the write status is examined, so the failure path leaves neither
  // open.
  ACLOSE(in);
  ACLOSE(out);
  if (written != 0) {
    queue_value(std::string_view(to));
    return fail("Unable to write file %1%", status);
  }
  status = 0;
}

// ---- &DATA, &SYSTEM --------------------------------------------------------------------------

void ADDATA(const int32_t&, int32_t& status) {
  status = -1;
  LineBlock& l = line_block;
  // A second &DATA inside an open block is refused and also ends the first one: its temporary file
  // is closed and deleted.
  if (l.data_active) {
    QEXMSG(2, Fstr("Nesting of data blocks is not allowed"));
    close_and_delete_data();
    return;
  }
  const std::string_view command = strip(rest_of_line());
  if (command.empty()) return usage(kData, status);
  const std::string line = restored(command);
  // The length is checked after quoted strings are put back, because that is the text to be run
  // and its length can differ from the line's.
  if (static_cast<int32_t>(line.size()) > kDataCommand) return fail("&DATA command line too long", status);
  // SCRNAM creates the file exclusively, mode 0600, under an unguessable name; ACREAT opens
  // it in place.
  Ftext<256> scratch;
  int32_t st = 0;
  SCRNAM(scratch, st);
  int32_t unit = 0;
  // The name buffer holds 256 characters but only names up to 128 are opened. A name of 140 skips
  // ACREAT and goes into the failure branch although st is 0.
  if (st == 0 && static_cast<int32_t>(scratch.trim().size()) <= 128) ACREAT(unit, scratch, st);
  if (st != 0 || static_cast<int32_t>(scratch.trim().size()) > 128) {
    // SCRNAM may already have created the file, so it is removed whenever a name came back.
    if (!Fstr(scratch).blank()) ADELET(scratch, st);
    return fail("Unable to create temporary &DATA file", status);
  }
  engine_block.data_unit = unit;
  engine_block.data_file.f().set(scratch.trim());
  engine_block.data_command.f().set(line);
  // The new block record has to be pushed first; setting dirtyp before that would overwrite the
  // type of the enclosing block.
  QEXDPS();
  block_record.dirtyp = kBlockData;
  l.data_active = 1;
  // Keeps the source level at which the block was opened.
  l.data_depth = source_block.depth;
  status = 0;
}

void ADSYST(const int32_t&, int32_t& status) {
  status = 0;
  if (!restore_line()) {
    status = -1;
    return;
  }
  const std::string_view text = strip(rest_of_line());
  if (text.empty()) {
    OPRSYS(Fstr(" "));
    return;
  }
  // OSEXEC sets the handler's status itself; fail then turns any nonzero value into -1.
  OSEXEC(Fstr(text), Fstr(" "), status);
  if (status != 0) {
    queue_value(text);
    fail("Unable to start %1%", status);
  }
}

// ---- &PAUSE, &TEST ---------------------------------------------------------------------------

void ADPAUS(const int32_t&, int32_t& status) {
  status = 0;
  if (!restore_line()) {
    status = -1;
    return;
  }
  // Lives until the handler returns, so the prompt as well as the error and usage texts are shown
  // even with messages switched off.
  MessagesShown shown;
  const std::string rest(rest_of_line());
  size_t at = rest.find("&S");
  // npos is the largest value, so min picks the earlier of the two and stays npos only if neither
  // occurs. For "Wait &s 5" at is 5 and the prompt is "Wait". A prompt containing a word such as
  // &Stop is cut there too and then fails the keyword test.
  at = std::min(at, rest.find("&s"));
  std::string prompt(strip(std::string_view(rest).substr(0, at == std::string::npos ? rest.size() : at)));
  // A negative value means to wait for an answer instead of a time.
  int32_t seconds = -1;
  if (at != std::string::npos) {
    // The keyword and its value are the words from there on.
    std::string_view after = std::string_view(rest).substr(at);
    const size_t end = after.find(' ');
    const std::string word = upper(after.substr(0, end));
    after = end == std::string_view::npos ? std::string_view() : strip(after.substr(end));
    const char* problem = nullptr;
    std::string value(after.substr(0, after.find(' ')));
    int32_t n = 0, st = 0;
    // Any leading part of &SECONDS from &S on is accepted, such as &SEC.
    if (word.size() < 2 || std::string_view("&SECONDS").substr(0, word.size()) != word) {
      problem = "Expected to find keyword &seconds";
    } else if (value.empty()) {
      problem = "Expected an integer after &seconds";
    } else {
      DECINT(Fstr(value), static_cast<int32_t>(value.size()), n, st);
      // Forms like 5.0 or 1e2 are turned down whatever DECINT makes of them. Words after the value
      // are not looked at.
      if (st != 0 || value.find_first_of(".eEdD") != std::string::npos)
        problem = "Token after &seconds is not an integer";
      else if (n < 0)
        problem = "&seconds value must be non-negative";
    }
    if (problem != nullptr) {
      QEXMSG(2, Fstr(problem));
      return usage(kPause, status);
    }
    seconds = n;
  }
  const bool windowed = VALMES(3) == 1;
  std::string dflt;
  // The standard prompt is used only when neither text nor time was given; &PAUSE &S 5 shows a
  // blank message for five seconds.
  if (prompt.empty() && seconds < 0) {
    prompt = windowed ? "Press OK to continue" : "Hit <return> to continue";
    if (windowed) dflt = "*NOINPUT*";
  } else {
    std::string bare;
    // unquoted overwrites its output even when it fails, so the prompt is replaced only on
    // success.
    if (unquoted(prompt, bare)) prompt = bare;
  }
  if (seconds < 0) {
    Ftext<kLineMax> answer;
    int32_t length = kLineMax, st = 0;
    // The answer is not used; the call serves only to wait.
    hooks.response(Fstr(prompt), Fstr(dflt.empty() ? " " : dflt), 1, answer, length, st);
    return;
  }
  // Zero seconds returns at once, without showing the prompt.
  if (seconds == 0) return;
  if (prompt.size() > 80) prompt.resize(80);
  if (entry_block.terminal_set)
    hooks.timed_message(Fstr(prompt.empty() ? " " : prompt), seconds, VALMES(3));
  else
    CMDTIM(Fstr(prompt.empty() ? " " : prompt), seconds);
}

void ADTEST(const int32_t&, int32_t& status) {
  status = 0;
  Token t = next_token();
  const int32_t k = t.cls == kWord ? keyword("&ON &OFF", 4, 2, t.text) : 0;
  // k is below 1 both for an unknown word and for an ambiguous one: &O fits &ON and &OFF alike.
  if (k < 1 || !ends_here()) return usage(kTest, status);
  const int32_t on = k == 1 ? 1 : 0;
  // Compared before the assignment, so repeating the present setting does not count as a change.
  if (engine_block.test != on) changed();
  engine_block.test = on;
}

// ---- &QEXPATH, &MENUPATH, &ATOOL, &WORKSPACE -------------------------------------------------

void ADPATH(const int32_t& type, int32_t& status) {
  status = 0;
  // Types 1, 2 and 3 select codes 34, 46 and 54, used only for the usage text. The clamp keeps the
  // index inside the table; SRCPTH gets the type as it came.
  const int32_t code = kPathCodes[std::clamp(type, 1, 3) - 1];
  const int32_t after_word = line_block.position;
  if (next_token().cls == kEnd) return usage(code, status);
  // The token was read only to see that something follows. The cursor goes back so that the whole
  // path list is read after the line is restored.
  line_block.position = after_word;
  if (!restore_line()) {
    status = -1;
    return;
  }
  int32_t st = 0;
  SRCPTH(type, Fstr(std::string(strip(rest_of_line()))), st);
  if (st == -1) return fail("Invalid pathname detected", status);
  if (st == -2) return usage(code, status);
}

void ADWORK(const int32_t&, int32_t& status) {
  status = 0;
  Token name = next_token();
  if (name.cls != kWord || static_cast<int32_t>(name.text.size()) > kName) return usage(kWorkspace, status);
  const std::string ws = restored(name.text);
  if (!ends_here()) return usage(kWorkspace, status);
  int32_t st = 0;
  WRKSET(Fstr(ws), st);
  if (st == -2) {
    queue_value(std::string_view(ws));
    return fail("Workspace %1% does not exist", status);
  }
  if (st == -1) {
    // The directory is current now, but it holds no workspace.
    queue_value(std::string_view(ws));
    QEXMSG(1, Fstr("%1% is not a workspace"));
  }
  changed();
  // Passes on -1 for a directory that is not a workspace, even though it has become current and
  // the change was recorded.
  status = st;
}

// ---- &ENCODE, &TB, &KFILE& -------------------------------------------------------------------

void ADENCO(const int32_t&, int32_t& status) {
  status = 0;
  Token first = next_token();
  const int32_t k = first.cls == kWord ? keyword("&ENCRYPT   &LISTHEADER", 11, 2, first.text) : 0;
  if (k < 1) {
    // QEXUSG is called directly so that status stays 0; the usage helper would set it to -1.
    QEXUSG(kEncode);
    return;
  }
  status = -1;
  Token name = next_token();
  if (name.cls != kWord || static_cast<int32_t>(name.text.size()) > kName) return usage(kEncode, status);
  const std::string file = resolved(restored(name.text));
  if (k == 2) {
    if (!ends_here()) return usage(kEncode, status);
    Ftext<kName> header;
    int32_t st = 0;
    ENCHDR(Fstr(file), header, st);
    if (st != 0) {
      queue_value(std::string_view(file));
      return fail(st == -1 ? "Unable to open file %1%" : "Error reading header from file %1%", status);
    }
    // The header is passed as the value of %1%, so a percent sign in it is not read as a
    // placeholder.
    MESCHR(header, static_cast<int32_t>(header.trim().size()), 0);
    INFORM(Fstr("%1%"), -1);
    status = 0;
    return;
  }
  Ftext<16> qex_ext, menu_ext, out_ext;
  QEXREX(qex_ext, 1);
  QEXREX(menu_ext, 2);
  const std::string ext = ext_lower(file);
  if (ext == qex_ext.trim()) {
    // The negative kind asks for the output extension that belongs to the source extension of the
    // same number.
    QEXREX(out_ext, -1);
  } else if (ext == menu_ext.trim()) {
    QEXREX(out_ext, -2);
  } else {
    queue_value(std::string_view(file));
    queue_value(qex_ext.trim());
    queue_value(menu_ext.trim());
    return fail("File %1% must have one of the extensions %2% or %3%", status);
  }
  // Only the extension is exchanged: a/run.qex has 9 characters and an extension of 4, so the
  // first 5, a/run, are kept.
  const std::string output = file.substr(0, file.size() - ext.size()) + std::string(out_ext.trim());
  const std::string header(strip(line_from(name.after)));
  int32_t st = 0;
  ENCFIL(Fstr(file), Fstr(output), Fstr(header.empty() ? " " : header), st);
  status = st;
  if (st == 0) return;
  // Only -2 concerns the output file; the other codes name the input. status keeps the code from
  // ENCFIL and is not reduced to -1.
  queue_value(std::string_view(st == -2 ? output : file));
  QEXMSG(2, Fstr(st == -1 ? "Unable to open file %1%" : st == -2 ? "Unable to create file %1%" : "Error reading file %1%"));
}

void ADTB(const int32_t&, int32_t& status) {
  status = 0;
  if (!ends_here()) return usage(kTb, status);
  SRCTRC();
}

void KSET(const int32_t& on) {
  // The line cache reads the switch from the cache block at every open.
  kfile_block.caching_off = on ? 0 : 1;
  INFORM(Fstr(on ? "QEX file caching (KFILE) is now ON" : "QEX file caching (KFILE) is now OFF"), -1);
}

}  // namespace qex

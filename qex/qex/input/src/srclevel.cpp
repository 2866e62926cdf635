// Source levels: pushing, saving, releasing, restoring and re-establishing the current level,
// the command-cache source, the terminal level, the end of a level and the stop of all input.
#include <bit>
#include <string>

#include "afile/afile.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "qex/frames.h"
#include "qex/cache.h"
#include "qex/engblock.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/encsys.h"
#include "qex/kfile.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"

namespace qex {

namespace {

// Keeps the running input level in one shared source block and parks outer levels on stacks whose
// handles sit in that same block. SRCPSH parks through SRCSPS and clears the block with SRCZER;
// the caller then fills in type, name and handle, as SRCCSH and SRCTTY do. SRCPOP runs the way
// back: SRCRLS frees what the ending level owns, SRCSPP pops the parked words, SRCRST brings back
// the name, file or menu. Pops must mirror the pushes word for word. Thread switching uses the
// same SRCSPS and SRCSPP pair.
SourceBlock& S() { return source_block; }

int32_t pop(int32_t& stack) {
  int32_t v = 0;
  STKPOP(stack, v);
  return v;
}

void push(int32_t& stack, int32_t v) { STKPSH(stack, v); }

int32_t handle_of(std::string_view text) { return strmak(Fstr(text), static_cast<int32_t>(text.size())); }

// The string of a handle, which is released.
std::string take(int32_t handle) {
  std::string t(strview(handle));
  if (handle != 0) strrel(handle);
  return t;
}

bool file_level(int32_t type) { return type == kSrcFile || type == kSrcWatch; }

bool pending(const SourceBlock& s) { return STKSIZ(s.blstk) > 0; }

// A unit must be closed by the package that opened it, so qkache has to match fillun here. The -1
// left in fillun marks the level as having no open file, which SRCCA and SRCROP test.
void close_file(SourceBlock& s) {
  if (s.qkache) {
    KCLOSE(s.fillun);
  } else {
    ACLOSE(s.fillun);
  }
  s.fillun = -1;
}

// Stops all input after a file could not be reopened.
void reopen_failed(const char* tmpl, const SourceBlock& s) {
  queue_value(s.filnam.trim());
  queue_value(std::string_view(s.filtyp == kSrcFile ? "QEX" : "watch"));
  QEXMSG(2, Fstr(tmpl));
  QEXMSG(1, Fstr("Resetting QEX input source to &TTY"));
  ++engine_block.stops;
  engine_block.settings_changed = 1;
  SRCSTP();
}

}  // namespace

bool screen_menu_type(int32_t type) { return (type >= 21 && type <= 24) || (type >= 27 && type <= 29); }

const char* source_type_name(int32_t type) {
  switch (type) {
    case kSrcTerminal: return "Terminal";
    case kSrcFile: return "QEX File";
    case kSrcWatch: return "Watch File";
    case kSrcDigitizer: return "Digitizer Menu";
    case kSrcTablet: return "Tablet Menu";
    case kSrcPulldown: return "Pulldown Menu";
    case kSrcSidebar: return "Sidebar Menu";
    case kSrcMatrix: return "Matrix Menu";
    case kSrcKey: return "Key Menu";
    case kSrcForm: return "Form Menu";
    case kSrcCache: return "Command Cache";
    default: return "";
  }
}

void src_set_name(std::string_view name) {
  SourceBlock& s = S();
  s.filnam.f().set(name);
  s.filnam_len = s.filnam.f().lenchr();
  EFILE(s.filnam, s.xxname);
  s.xxname_len = s.xxname.f().lenchr();
}

void SRCIAC(Fstr line) {
  SourceBlock& s = S();
  s.iac_line.f().set(line.trim());
  s.iac_pending = 1;
}

// Gives the block the values of a fresh level without releasing anything, so handles in wrnact,
// erract, blstk and elstk must have been parked or freed before. The type, name, filstr and enc
// are left for the caller.
void SRCZER() {
  SourceBlock& s = S();
  s.qmenu = s.qalpha = 0;
  s.fillin = s.filcnu = 0;
  s.fillun = -1;
  s.qkache = 0;
  s.qhndlr = 0;
  s.wrnact = 0;
  s.erract = -1;
  s.numlin = 0;
  s.qbrkup = 0;
  STKCLR(s.blstk);
  STKCLR(s.elstk);
}

// Parks the current level; THRSAV also calls it when a thread is switched out. The type and menu
// fields stay set afterwards, while filstr, fillun and the piece stacks are cleared.
void SRCSPS() {
  SourceBlock& s = S();
  // At most one plain file is open: it is closed here and reopened at its line on return.
  if (file_level(s.filtyp) && s.fillun != -1 && !s.qkache) {
    trace(Trace::src, "closing %1%", s.filnam.trim());
    SRCCA();
  }
  // SRCCA has already set fillun to -1 for a plain file, so -1 is what gets saved and SRCROP
  // reopens the file on return. A cached file keeps its unit and is not reopened.
  for (int32_t w : {s.filtyp, s.fillun, s.fillin, s.filcnu, s.filstr, s.enc, s.qkache, s.menuid, s.menu_start})
    push(s.srcstk, w);
  for (int32_t w : {s.erract, s.wrnact, s.qhndlr}) push(s.sevstk, w);
  if (s.qalpha) {
    push(s.menstk, s.mentyp);
    for (int32_t w : s.posary) push(s.menstk, w);
    for (int32_t w : s.sizary) push(s.menstk, w);
    push(s.menstk, handle_of(s.mnothr.trim()));
    push(s.menstk, handle_of(s.stripe.trim()));
    push(s.menstk, handle_of(s.pinact.trim()));
  } else if (s.qmenu) {
    // The bit pattern is kept, not a converted number, so 0.5 comes back as 0.5 and not as 0.
    for (float v : s.dmenxy) push(s.menstk, std::bit_cast<int32_t>(v));
  }
  if (s.qbrkup && !pending(s)) {
    s.qbrkup = 0;
    s.fillin += s.filcnu;
    s.filcnu = 0;
  }
  if (s.qbrkup) {
    // The pieces still to come are kept as text: the line up to the next piece is blanked
    // and its quoted strings are put back (their symbols are hidden anew on return).
    push(s.splstk, handle_of(s.brkfil.trim()));
    // The stack top is the 1-based start of the next piece: 9 blanks c[0] to c[7]. Blanking
    // instead of cutting does not shift the pieces that follow.
    int32_t start = 1;
    STKTOP(s.blstk, start);
    for (int32_t i = 0; i < start - 1 && i < s.leninp; ++i) s.inplin.c[i] = ' ';
    push(s.splstk, handle_of(restored_text(std::string_view(s.inplin.c, static_cast<size_t>(s.leninp)), 1)));
  }
  // Pushed after the two optional texts, so SRCSPP reads the flag first and knows whether the
  // texts lie below.
  push(s.splstk, s.qbrkup);
  push(s.splstk, s.blstk);
  push(s.splstk, s.elstk);
  push(s.splstk, s.numlin);
  STKCLR(s.blstk);
  STKCLR(s.elstk);
  int32_t scope = 0;
  SYMCSC(scope);
  push(s.lclstk, scope);
  hooks.frame_push();
  push(s.dstkstk, s.dirstk);
  // qatool is saved for this one type, so SRCSPP has to restore filtyp before it can tell whether
  // the word is there.
  if (s.filtyp == kSrcFile) push(s.dstkstk, s.qatool);
  // The parked level owns the handle now; if it stayed here, SRCRLS would release it together with
  // the next level.
  s.filstr = 0;
  s.fillun = -1;
  s.enc = 0;
}

// Unpacks the top parked level into the block, in the reverse order of SRCSPS. It neither reopens
// a file nor shows a menu; the callers follow it with SRCRST for that.
void SRCSPP() {
  SourceBlock& s = S();
  if (tracing(Trace::src)) SRCSDP(Fstr("before"));
  s.menu_start = pop(s.srcstk);
  s.menuid = pop(s.srcstk);
  s.qkache = pop(s.srcstk);
  s.enc = pop(s.srcstk);
  s.filstr = pop(s.srcstk);
  s.filcnu = pop(s.srcstk);
  s.fillin = pop(s.srcstk);
  s.fillun = pop(s.srcstk);
  s.filtyp = pop(s.srcstk);
  s.qmenu = s.filtyp == kSrcDigitizer || s.filtyp == kSrcTablet;
  s.qalpha = screen_menu_type(s.filtyp);
  s.qhndlr = pop(s.sevstk);
  s.wrnact = pop(s.sevstk);
  s.erract = pop(s.sevstk);
  if (s.qalpha) {
    s.pinact.f().set(take(pop(s.menstk)));
    s.stripe.f().set(take(pop(s.menstk)));
    s.mnothr.f().set(take(pop(s.menstk)));
    for (int32_t i = 2; i >= 0; --i) s.sizary[static_cast<size_t>(i)] = pop(s.menstk);
    for (int32_t i = 6; i >= 0; --i) s.posary[static_cast<size_t>(i)] = pop(s.menstk);
    s.mentyp = pop(s.menstk);
  } else if (s.qmenu) {
    for (int32_t i = 3; i >= 0; --i) s.dmenxy[static_cast<size_t>(i)] = std::bit_cast<float>(pop(s.menstk));
  }
  int32_t numlin = pop(s.splstk);
  int32_t elstk = pop(s.splstk);
  int32_t blstk = pop(s.splstk);
  int32_t qbrkup = pop(s.splstk);
  std::string raw, brkfil;
  if (qbrkup) {
    raw = take(pop(s.splstk));
    brkfil = take(pop(s.splstk));
  }
  if (!pending(s)) {
    // Released before the fields take the parked handles, or the old stacks could no longer be
    // reached.
    STKREL(s.blstk);
    STKREL(s.elstk);
    s.numlin = numlin;
    s.elstk = elstk;
    s.blstk = blstk;
    s.qbrkup = qbrkup;
    if (qbrkup) {
      if (!hide_into(raw, s.inplin, s.leninp)) {
        // The pieces cannot be hidden as they were (the failure is reported): they are dropped.
        STKREL(s.blstk);
        STKREL(s.elstk);
        s.qbrkup = 0;
        s.numlin = 0;
      }
      s.brkfil.f().set(brkfil);
    }
  } else {
    // The inner level's pieces stay; the saved level's are dropped.
    if (STKSIZ(blstk) > 0) QEXMSG(1, Fstr("skipping extra commands between separators"));
    STKREL(blstk);
    STKREL(elstk);
  }
  SYMSCP(pop(s.lclstk));
  if (s.filtyp == kSrcFile) s.qatool = pop(s.dstkstk);
  s.dirstk = pop(s.dstkstk);
  hooks.frame_pop();
  if (tracing(Trace::src)) SRCSDP(Fstr("after"));
}

// Frees what the current level owns but leaves depth and the parked words alone; SRCPOP and THRKIL
// do the rest. blstk and elstk are not released, so pieces still to run can outlive the level.
void SRCRLS() {
  SourceBlock& s = S();
  trace(Trace::gen, "Exiting from %1% %2%", std::string_view(source_type_name(s.filtyp)), s.filnam.trim());
  if (s.filstr != 0) strrel(s.filstr);
  s.filstr = 0;
  if (file_level(s.filtyp) && s.fillun != -1) {
    close_file(s);
  } else if (s.qalpha && s.menu_start == s.depth) {
    // Done at the depth where the menu was started; a deeper level leaves the menu up.
    hooks.menu_end(s.menuid, 0);
    s.menuid = 0;
  }
  if (s.filtyp == kSrcCache) {
    SRCCLC();
  } else {
    drop_blocks();
  }
  SYMSCP(-2);
  // Positive values are string handles; 0 and -1 are plain codes with nothing to release.
  if (s.wrnact > 0) strrel(s.wrnact);
  if (s.erract > 0) strrel(s.erract);
  s.wrnact = 0;
  s.erract = -1;
}

// With reopen 0 just the name comes back, which is enough for THRKIL, as it goes on to end that
// level too.
void SRCRST(const int32_t& reopen) {
  SourceBlock& s = S();
  src_set_name(strview(s.filstr));
  if (s.qalpha && reopen && s.menu_shown != s.depth) {
    // The level's menu was put away by a deeper level: show it again.
    Hooks& h = hooks;
    h.menu_place(s.posary.data(), s.sizary.data(), s.stripe);
    // Screen menu types start at 21, so kind runs from 1 for type 21 to 9 for type 29.
    int32_t st = 0, kind = s.filtyp - 20;
    ThreadTable& t = thread_table;
    Ftext<kThreadName> thread;
    if (t.curthr > 0) thread = t.name[static_cast<size_t>(t.curthr - 1)];
    h.menu_start(s.menuid, s.filnam, thread, kind, st);
    if (st != 0) {
      queue_value(s.filnam.trim());
      QEXMSG(2, Fstr("Unable to re-initialize menu %1%"));
    } else {
      s.menu_shown = s.depth;
    }
  } else if (reopen && file_level(s.filtyp)) {
    trace(Trace::src, "reopening %1%", s.filnam.trim());
    SRCROP();
  }
  s.changed = 1;
}

// Makes room for a new level. The first level of a thread (depth 0 to 1) has nothing below it, so
// the call returns without parking or clearing; from depth 1 to 2 the old level is parked first.
// The caller must then set the type, the name and filstr.
void SRCPSH() {
  SourceBlock& s = S();
  ++s.depth;
  if (s.depth == 1) {
    trace(Trace::src, "srcpsh - nothing to push");
    return;
  }
  SRCSPS();
  STKCLR(s.dirstk);
  // The new level starts outside any block.
  block_record.dirtyp = kBlockNone;
  block_record.qinrtn = 0;
  SRCZER();
  s.changed = 1;
}

// Ends the current level and resumes the one below. When the last level ends, the thread ends with
// it and THRFND picks another, so the current thread may differ on return.
void SRCPOP() {
  SourceBlock& s = S();
  if (s.depth <= 1) {
    THRKIL(0);
    THRFND();
    return;
  }
  SRCRLS();
  // Lowered between the two calls: SRCRLS compares menu_start with the ending depth, SRCRST
  // compares menu_shown with the resumed one.
  --s.depth;
  SRCSPP();
  SRCRST(1);
  THRTYP(s.filtyp, s.menuid);
}

void SRCINI() {
  SourceBlock& s = S();
  s.hist_total = 0;
  command_cache.low = command_cache.high = 0;
  s.depth = 0;
  // SRCPTH releases the strings of the counted entries, so the counts must be 0 before its first
  // call.
  for (SearchPath& p : s.paths) p.count = 0;
  int32_t st = 0;
  SRCPTH(3, Fstr(""), st);
  SRCPTH(4, Fstr(""), st);
  SRCZER();
  THRINI();
  THRTTY();
  STKCLR(s.blstk);
  STKCLR(s.elstk);
}

void SRCQIT() { STKREL(S().srcstk); }

void SRCSDP(Fstr title) {
  SourceBlock& s = S();
  auto line = [](const char* tmpl) { QEXMSG(4, Fstr(tmpl)); };
  queue_value(title.trim());
  line("source state - %1%");
  queue_value(s.filnam.trim());
  line("filnam: %1%");
  if (s.filstr != 0) {
    queue_value(strview(s.filstr));
  } else {
    queue_value(std::string_view("** none **"));
  }
  line("xxname: %1%");
  queue_value(s.menstk);
  queue_value(s.menuid);
  line("menstk: %1,-3% menuid: %2%");
  queue_value(s.qkache);
  line("qkache: %1%");
  for (int32_t v : {s.filstr, s.filcnu, s.fillin, s.fillun, s.filtyp}) queue_value(v);
  line("filstr: %1,-3% filcnu: %2,-3% fillin: %3,-3% fillun: %4,-3% filtyp: %5,-3%");
  for (int32_t v : {s.wrnact, s.erract, s.qhndlr}) queue_value(v);
  line("wrnact: %1,-3% erract: %2,-3% qhndlr: %3%");
  queue_value(s.qmenu);
  queue_value(s.qalpha);
  line("qmenu:  %1% qalpha: %2%");
  if (s.qmenu) {
    for (float v : s.dmenxy) MESDBL(static_cast<double>(v), -1);
    line("dmenxy: %1% %2% %3% %4%");
  }
  if (s.qalpha) {
    queue_value(s.pinact.trim());
    line("pinact: %1%");
    queue_value(s.stripe.trim());
    line("stripe: %1%");
    queue_value(s.mnothr.trim());
    line("mnothr: %1%");
    queue_value(s.mentyp);
    line("mentyp: %1%");
    for (int32_t v : s.posary) queue_value(v);
    line("posary: %1% %2% %3% %4% %5% %6% %7%");
    for (int32_t v : s.sizary) queue_value(v);
    line("sizary: %1% %2% %3%");
  }
  for (int32_t v : {s.numlin, s.elstk, s.blstk, s.qbrkup}) queue_value(v);
  line("numlin: %1,-3% elstk:  %2,-3% blstk: %3,-3% qbrkup: %4%");
  if (s.qbrkup) {
    queue_value(s.leninp);
    queue_value(std::string_view(s.inplin.c, static_cast<size_t>(s.leninp)));
    line("leninp: %1,-3% inplin: %2%");
  }
  for (int32_t v : {s.lclstk, s.dirstk, s.qatool}) queue_value(v);
  line("lclstk: %1,-3% dirstk: %2,-3% qatool: %3%");
  line("------");
}

void SRCCSH() {
  SourceBlock& s = S();
  if (s.filtyp == kSrcCache) {
    if (tracing(Trace::src) || tracing(Trace::thr)) QEXMSG(4, Fstr("srccsh - already using cache"));
    return;
  }
  SRCPSH();
  SYMSCP(-1);
  s.filtyp = kSrcCache;
  src_set_name("cache");
  s.enc = 0;
  s.filstr = handle_of("cache");
  // The thread's type follows its current source, as for every other level.
  THRTYP(kSrcCache, 0);
}

// With low 9 and high 2 the walk frees slots 2, 1, 10 and 9. Zero in high means an empty ring, so
// both ends are reset last.
void SRCCLC() {
  CommandCache& c = command_cache;
  if (c.high != 0) {
    // From the newest entry back to the oldest (slot 1 is preceded by slot 10).
    for (int32_t i = c.high;; i = i == 1 ? kCacheLines : i - 1) {
      int32_t& h = c.ring[static_cast<size_t>(i - 1)];
      if (h != 0) strrel(h);
      h = 0;
      // Tested after the release, so a ring with one entry (low equal to high) is freed too.
      if (i == c.low) break;
    }
  }
  c.low = c.high = 0;
}

void src_flush_cache_if_empty() {
  if (S().filtyp == kSrcCache && command_cache.high == 0) {
    trace(Trace::src, "popping cache");
    SRCPOP();
  }
}

void SRCTTY() {
  SourceBlock& s = S();
  SRCPSH();
  SYMSCP(-1);
  s.filtyp = kSrcTerminal;
  src_set_name("tty");
  s.filstr = handle_of("tty");
  s.enc = 0;
  THRTYP(kSrcTerminal, 0);
}

void SRCRTN() {
  SourceBlock& s = S();
  hooks.flush_messages();
  // Noted before SRCPOP, which replaces filtyp with the type of the resumed level.
  int32_t ended = s.filtyp;
  SRCPOP();
  if (ended == kSrcCache) return;
  // A &DATA block whose level has ended is aborted: its command never runs on half its input.
  LineBlock& l = line_block;
  // With data_depth 3, a return to depth 2 aborts the block, a return to depth 3 does not.
  if (l.data_active && s.depth < l.data_depth) hooks.data_end(0);
}

// Drops the pieces, ends the threads and starts a terminal thread. THRREM(2) kills by force, so no
// cache thread is created to carry on an old line.
void SRCSTP() {
  SourceBlock& s = S();
  s.qbrkup = 0;
  s.numlin = 0;
  STKREL(s.blstk);
  STKREL(s.elstk);
  THRREM(2);
  hooks.clear_lines();
  THRTTY();
}

void SRCCA() {
  SourceBlock& s = S();
  if (s.fillun == -1 || !file_level(s.filtyp)) return;
  close_file(s);
  trace(Trace::gen, "Closing file %1%", s.filnam.trim());
}

// Reopens the level's file and moves past the lines already read. A QEX file is tried through
// KOPEN first; if that fails it is opened as a plain file. A failure after that stops all input
// through reopen_failed.
void SRCROP() {
  SourceBlock& s = S();
  if (!file_level(s.filtyp) || s.fillun != -1) return;
  // With fillin 40 and filcnu 2, 42 lines are passed over before reading goes on.
  int32_t skip = s.fillin + s.filcnu;
  if (s.filtyp == kSrcFile) {
    int32_t unit = 0, enc = 0, st = 0, zero = 0;
    KOPEN(unit, zero, s.filnam, enc, st);
    if (st == 0) {
      s.qkache = 1;
      s.fillun = unit;
      KSKIP(unit, skip, st);
      if (st != 0) {
        reopen_failed("End of file while repositioning %2% file %1%", s);
        return;
      }
      trace(Trace::gen, "File %1% reopened", s.filnam.trim());
      return;
    }
  }
  s.qkache = 0;
  int32_t unit = 0, st = 0;
  AOPEN(unit, s.filnam, st);
  if (st != 0) {
    reopen_failed("Unable to reopen %2% file %1%", s);
    return;
  }
  // Stored before skipping, so that on failure SRCRLS finds the unit and closes it.
  s.fillun = unit;
  Ftext<kLineMax> line;
  int32_t length = 0;
  // With enc set, one record comes before the counted lines and is read separately. A skip of -1
  // marks failure: it keeps the loop from running and is caught below.
  if (s.filtyp == kSrcFile && s.enc != 0) {
    MREADA(unit, line, length, st);
    if (st != 0) skip = -1;
  }
  for (int32_t i = 0; i < skip; ++i) {
    if (s.filtyp == kSrcWatch) {
      int32_t no = 0;
      SRCRDW(unit, no, line, length, st);
    } else {
      MREADA(unit, line, length, st);
    }
    if (st != 0) {
      skip = -1;
      break;
    }
  }
  if (skip < 0) {
    reopen_failed("End of file while repositioning %2% file %1%", s);
    return;
  }
  trace(Trace::gen, "File %1% reopened", s.filnam.trim());
}

void SRCYTT() { line_block.no_terminal = 0; }

}  // namespace qex

// The directives of jumps, routines and condition actions: &GOTO and &LABEL, &CALL, &ROUTINE
// and &RETURN, &STOP, &SEVERITY. Targets are found by searching the current file (QEXLOC).
#include <algorithm>
#include <string>

#include "qex/dirline.h"
#include "mobase/mes.h"
#include "qex/blocksys.h"
#include "qex/engine.h"
#include "qex/line.h"
#include "qex/directives.h"
#include "qex/dirsys.h"
#include "qex/qexmsg.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"

namespace qex {

using namespace dir;

namespace {

constexpr int32_t kGoto = 10, kLabel = 13, kCall = 3, kSeverity = 43;
constexpr int32_t kTargetMax = 128;  // a label or routine name

// The one name that must follow the directive word: quoted strings put back, upper case.
// False after the usage text.
bool only_name(int32_t code, std::string& name, int32_t& status) {
  Token t = next_token();
  if (t.cls != kWord) {
    usage(code, status);
    return false;
  }
  name = upper(restored(t.text)).substr(0, kTargetMax);
  if (next_token().cls != kEnd) {
    usage(code, status);
    return false;
  }
  return true;
}

constexpr char kReturnKeys[] = "&INFORM &WARNING&ERROR  ";
enum ReturnKey : int32_t { kInform = 1, kWarning, kError };

constexpr char kSeverityKeys[] = "&WARNING&ERROR  &IGNORE &FAIL   &ROUTINE";
enum SeverityKey : int32_t { kSevWarning = 1, kSevError, kSevIgnore, kSevFail, kSevRoutine };

// A message of the text itself (no placeholders are read in it).
void say(void (*level)(Fstr, const int32_t&), const std::string& text) {
  queue_value(std::string_view(text));
  level(Fstr("%1%"), -1);
}

}  // namespace

void ADGOTO(const int32_t&, int32_t& status) {
  status = 0;
  executing("&GOTO");
  if (!QEXOKD(kOkdFilesOnly, status)) return;
  std::string label;
  if (!only_name(kGoto, label, status)) return;
  // Blocks stay as they are: a jump out of a loop leaves the loop open.
  int32_t st = 0;
  QEXLOC(kLocLabel, Fstr(label), st);
  if (st != 0) {
    queue_value(std::string_view(label));
    fail("Cannot find label %1%", status);
  }
}

void ADLABE(const int32_t&, int32_t& status) {
  status = 0;
  executing("&LABEL");
  if (!QEXOKD(kOkdFilesOnly, status)) return;
  std::string label;
  only_name(kLabel, label, status);
}

void ADCALL(const int32_t&, int32_t& status) {
  status = 0;
  executing("&CALL");
  if (!QEXOKD(kOkdFilesOnly, status)) return;
  std::string routine;
  if (!only_name(kCall, routine, status)) return;
  const int32_t back = source_block.fillin + source_block.filcnu + 1;
  trace(Trace::gen, "curlno: %1% calling routine: %2%", back - 1, std::string_view(routine));
  int32_t st = 0;
  QEXLOC(kLocRoutine, Fstr(routine), st);
  if (st != 0) {
    queue_value(std::string_view(routine));
    return fail("Cannot find routine %1%", status);
  }
  QEXDPS();
  BlockRecord& b = block_record;
  b.dirtyp = kBlockCall;
  b.rtnpos = back;
  b.qinrtn = 1;
}

void ADROUT(const int32_t&, int32_t& status) {
  status = 0;
  if (!QEXOKD(kOkdFilesOnly, status)) return;
  fail("&ROUTINE directive encountered.  &ROUTINEs may only be executed by being &CALLed", status);
}

void ADRETU(const int32_t&, int32_t& status) {
  BlockRecord& b = block_record;
  status = 0;
  const int32_t after_word = line_block.position;
  Token t = next_token();
  if (b.qinrtn && t.cls == kEnd) {
    // Back from the routine: the blocks it opened go with its call.
    while (b.dirtyp != kBlockCall && b.dirtyp != kBlockNone) {
      trace(Trace::gen, "Popping an intervening directive");
      close_block();
    }
    if (b.dirtyp == kBlockCall) {
      trace(Trace::gen, "Returning from a &CALL to line %1%", b.rtnpos);
      int32_t st = 0;
      SRCMOV(b.rtnpos, st);
      if (st != 0) QEXMSG(3, Fstr("Unable to return from a &ROUTINE"));
      QEXDPP();
      source_block.filcnu = 0;
      return;
    }
  }
  if (t.cls != kEnd) {
    const int32_t key = t.cls == kWord && !t.text.empty() && t.text[0] == '&' ? keyword(kReturnKeys, 8, 3, t.text) : 0;
    const std::string text(strip(restored(line_from(key > 0 ? t.after : after_word))));
    if (key == kWarning || key == kError) {
      // Without a text only the condition is raised.
      if (text.empty()) {
        MESSET(key == kWarning ? 1 : 2);
      } else {
        say(key == kWarning ? WARN : NONFTL, text);
      }
    } else if (!text.empty()) {
      say(INFORM, text);
    }
  }
  // The condition raised here is the caller's: the level that is current after the return
  // applies its own actions to it.
  if (t.cls != kEnd && MESSEV() == 2) engine_block.returned_error = 1;
  SRCRTN();
}

void ADSTOP(const int32_t&, int32_t& status) {
  status = 0;
  const std::string text(strip(restored(line_from(line_block.position))));
  if (!text.empty()) {
    std::string shown;
    if (!unquoted(text, shown)) shown = text;
    say(INFORM, shown);
  }
  SRCSTP();
}

void ADSEVE(const int32_t&, int32_t& status) {
  SourceBlock& s = source_block;
  status = 0;
  Token t = next_token();
  const int32_t which = t.cls == kWord ? keyword(kSeverityKeys, 8, 5, t.text) : 0;
  if (which != kSevWarning && which != kSevError) return usage(kSeverity, status);
  t = next_token();
  const int32_t action = t.cls == kWord ? keyword(kSeverityKeys, 8, 5, t.text) : 0;
  int32_t value = 0;
  if (action == kSevIgnore || action == kSevFail) {
    if (next_token().cls != kEnd) return usage(kSeverity, status);
    value = action == kSevIgnore ? 0 : -1;
  } else if (action == kSevRoutine) {
    if (s.filtyp != kSrcFile) return fail("&ROUTINE option invalid except when executing QEX files", status);
    t = next_token();
    if (t.cls != kWord) return usage(kSeverity, status);
    // Whatever follows the routine's name is not examined.
    const std::string name = upper(restored(t.text)).substr(0, kTargetMax);
    value = strmak(Fstr(name), static_cast<int32_t>(name.size()));
  } else {
    return usage(kSeverity, status);
  }
  int32_t& word = which == kSevWarning ? s.wrnact : s.erract;
  if (word > 0) strrel(word);
  word = value;
  trace(Trace::gen, which == kSevWarning ? "Setting WRNACT to %1%" : "Setting ERRACT to %1%", value);
  s.changed = 1;
  changed();
}

}  // namespace qex

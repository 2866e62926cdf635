// Initial states of the interpreter's blocks.
#include <cstring>

#include "base/fstr.h"
#include "qex/blocks.h"
#include "qex/entry.h"
#include "qex/kfile.h"
#include "qex/line.h"
#include "qex/screen.h"
#include "qex/srcsys.h"
#include "qex/kymenu.h"
#include "qex/sm2sys.h"

// Puts the interpreter's process-wide blocks into their start-up state, with small routines that
// AENTER runs in turn after the call-back slots are filled. Three blocks are defined here; the
// rest belong to the qex modules and are reset in place.
FormMenuBlock fmcmn;
TerminalPushBlock pgtcmn;
UserFileBlock uflcmn;

namespace {
template <std::size_t N>
void blank(char (&field)[N]) {
  // The field is filled to its end with blanks, with no terminating zero.
  std::memset(field, ' ', N);
}
}  // namespace

void SMGBD() { qex::screen_block.terminal.f().clear(); }

// The windowed menu manager's settings before SM2INI makes its display sets.
void SM2BD() { qex::sm2cmn() = qex::Sm2Common{}; }

void FMBD() { std::memset(&fmcmn, 0, sizeof fmcmn); }

void QEXBD() {
  qex::EntryBlock& e = qex::entry_block;
  qex::LineBlock& l = qex::line_block;
  e.prompt.f().clear();
  e.prompt_length = 0;
  e.saved.f().clear();
  e.saved_length = 0;
  l.program.f().clear();
  e.text.f().clear();
  e.point_input = 0;
  e.tty_request = e.tty_depth = 0;
  e.env_received = 0;
  l.menu_function = 0;
  l.eof_line.f().set("QUIT");
  // Must match the length of the text set just above.
  l.eof_length = 4;
}

void KYBD() { qex::kycmn() = qex::KeyCommon{}; }

void KFILBD() {
  qex::KFile& k = qex::kfile_block;
  k.unit.fill(qex::KUnit{});
  for (qex::KSlot& s : k.slot) s = qex::KSlot{};
  k.used.clear();
  // The flag is inverted: 0 means caching is on.
  k.caching_off = 0;
}

void PGTBD() {
  pgtcmn.own_push = 0;
  pgtcmn.saved_depth = 1;
}

void SRCBD() {
  qex::SourceBlock& s = qex::source_block;
  s.menu_file.f().clear();
  s.dmenxy.fill(-1.0f);
  // This flag lives in the line block, and QEXBD does not reset it.
  qex::line_block.no_terminal = 0;
}

void UFLBD() {
  for (auto& u : uflcmn.unit) {
    u.access = u.channel = u.records = 0;
    blank(u.name);
  }
}

// The hand-over of the whole interpreter state: the parts in their order, the terminal level
// pushed for a menu, and the work done around the transfer.
#include <cstdint>

#include "qex/engine.h"
#include "qex/entry.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/envfile.h"
#include "qex/envio.h"
#include "qex/envpart.h"
#include "qex/iac.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"
#include "qex/traceback.h"
#include "qex/userfile.h"

namespace qex {

namespace {

constexpr const char* kSendMark = "qexsnd %%%%%%%%%%%%%%%%%%%%";
constexpr const char* kReceiveMark = "qexrcv %%%%%%%%%%%%%%%%%%%%";

bool file_level(int32_t type) { return type == kSrcFile || type == kSrcWatch; }

}  // namespace

void resume_after_send() {
  SourceBlock& s = source_block;
  if (hand_over.own_push) {
    while (s.depth > hand_over.saved_depth) SRCRTN();
    hand_over.own_push = 0;
  }
  if (file_level(s.filtyp)) SRCROP();
  THRSMG();
}

void QEXSND(const int32_t& force) {
  HandOver& h = hand_over;
  SourceBlock& s = source_block;
  if (tracing(Trace::gen)) {
    trace_kind(Trace::gen, -1, kSendMark);
    SRCTRC();
  }
  IacSendLink();
  IacSendClients();
  SRCCAL();
  QEXUCA();
  trace(Trace::gen, force ? "Writing environment. QFORCE is .TRUE." : "Writing environment. QFORCE is .FALSE.");
  if (line_block.menu_function) {
    hooks.menu_end(h.menu_function_id, 1);
    line_block.menu_function = 0;
  }
  int32_t pop = 0;
  h.own_push = 0;
  env_write(trace_block.w, 10);
  // The terminal-push handshake holds for a program with a single thread.
  if (thread_table.next_uid == 2) {
    if (force && (s.qalpha || s.qmenu)) {
      if (s.qalpha) {
        hooks.menu_end(s.menuid, 1);
        s.menu_start = s.depth + 1;
      }
      h.own_push = 1;
      h.saved_depth = s.depth;
      SRCTTY();
      trace(Trace::gen, "Pushing TTY onto stack because of being in MENU or TTY");
    } else if (h.sender_push) {
      pop = 1;
      trace(Trace::gen, "Telling receiver to pop stack because MENU or TTY pushed it");
    } else {
      while (s.qalpha || s.qmenu) {
        SRCRTN();
        trace(Trace::gen, "Popping stack because this program pushed a menu onto it");
      }
      if (file_level(s.filtyp)) SRCCA();
    }
  }
  env_write(pop);
  carry_texts();
  // The symbols this program made go with its interpreter, which is released after the send;
  // a pending line travels as text (a shell keeps its own).
  if (!force) sweep_symbols({}, true);
  QEXSN1(force);
  QEXSN2(force);
  QEXSN3();
  SYMSND(force);
  strsnd();
  SRCSND(force);
  trace(Trace::gen, "Sending STK, RPT & RPP");
  STKSND();
  hooks.rpt_send();
  report_hooks.send();
  trace(Trace::gen, "Sending SMGSYS");
  SMGSND();
  env_write(h.own_push);
  env_write(h.saved_depth);
  release_carried();
  trace(Trace::gen, "Finished sending QEX environment");
  if (!force) {
    trace(Trace::gen, "Releasing QEX environment");
    int32_t keep_watch = 0;
    QEXRLS(keep_watch);
  }
  trace_kind(Trace::gen, -2, kSendMark);
}

void QEXRCV() {
  HandOver& h = hand_over;
  IacReceiveLink();
  IacReceiveClients();
  FMRSET();
  EnvReader in("End of SFILE (QEXRCV)");
  in.words(trace_block.w, 10);
  trace_block.w[8] = 0;
  trace_kind(Trace::gen, -1, kReceiveMark);
  int32_t pop = in.word(0, 1);
  QEXRC1();
  QEXRC2();
  QEXRC3();
  SYMRCV();
  strrcv();
  if (tracing(Trace::gen)) SYMDMP();
  SRCRCV();
  trace(Trace::gen, "Receiving STK, RPT & RPP");
  STKRCV();
  // Every stack word this program holds, received or kept, must name cells in use of the
  // pool just received: a stale one would read freed cells as pieces of a line.
  if (!stk_chains_live(held_stacks())) {
    // The command ends on it; its end must not walk those stacks.
    drop_held_stacks();
    EnvReader(hand_over.source_received ? "End of SFILE (SRCRCV)" : "End of SFILE (STKRCV)").fail();
  }
  hooks.rpt_receive();
  report_hooks.receive();
  trace(Trace::gen, "Receiving SMGSYS");
  SMGRCV();
  QEXNFD();
  h.sender_push = in.word(0, 1);
  // A saved depth below 1 could never be reached by popping.
  h.saved_depth = in.word(1, INT32_MAX);
  SourceBlock& s = source_block;
  if (h.own_push && pop == 1) {
    while (s.depth > h.saved_depth) {
      trace(Trace::gen, "Popping stack because MENU or TTY pushed it");
      SRCRTN();
    }
  }
  if (file_level(s.filtyp)) SRCROP();
  THRSMG();
  engine_block.settings_changed = 0;
  entry_block.env_received = 1;
  trace(Trace::gen, "Finished receiving QEX environment");
  if (tracing(Trace::gen)) {
    SRCTRC();
    trace_kind(Trace::gen, -2, kReceiveMark);
  }
}

}  // namespace qex

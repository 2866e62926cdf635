// qex: the environment file: the interpreter's whole state as it passes between the shell and
// a command, in its fixed order of parts, and the work done around the hand-over.
#pragma once
#include <cstdint>
#include <vector>

#include "base/fstr.h"
#include "qex/envio.h"

namespace qex {

// Word counts of the fixed blocks of the parts.
constexpr int32_t kSettingsWords = 74, kTextWords = 2224, kPointWords = 6, kFaultWords = 14;
constexpr int32_t kUserTableWords = 60, kUserNameWords = 640, kTimerWords = 19;
constexpr int32_t kSourceWords = 177, kSourceTextWords = 352;

// The words of the hand-over kept outside every part. Flags are 0 or 1.
struct HandOver {
  int32_t sender_push = 0;  // the received copy of the sender's own-push word
  int32_t own_push = 0;     // this program pushed a terminal level before it sent its state
  int32_t saved_depth = 1;  // the source depth saved when that level was pushed
  int32_t timer_off = 0;    // the timer block travels without converting its clocks
  int32_t form_received = 0;
  int32_t menu_function_id = 0;  // the menu a [MENU] function shows (marked by line.menu_function)
  // String-pool handles that carry the current level's split line and menu-cancel text while
  // the SOURCE part is written; 0 outside a send.
  int32_t carry_line = 0, carry_cancel = 0;
  int32_t source_received = 0;  // the last SOURCE part received held its blocks
  // The QEX, USER-FILE and SOURCE parts as this program received them, word for word: a part
  // travels back whenever it differs, whatever changed it, so that both ends hold the same
  // state (the string pool and the stack pool, which its words point into, always travel).
  std::vector<int32_t> seen_qex, seen_user, seen_source;
};
// The hand-over's block.
extern HandOver hand_over;

// The screen-menu block (display class and terminal name) is qex/screen.h's ScreenBlock,
// kept in the core as screen_block.

// Base slots 36 and 37. force 1: every part whole, the interpreter kept; force 0: the QEX,
// USER-FILE and SOURCE parts only when changed, the interpreter released afterwards.
void QEXSND(const int32_t& force);
void QEXRCV();

// The parts of the interpreter core, writer and reader.
void QEXSN1(const int32_t& force);  // QEX: settings, texts, last point, fault exchange
void QEXRC1();
void QEXSN2(const int32_t& force);  // USER-FILE
void QEXRC2();
void QEXSN3();                      // TIMER
void QEXRC3();
void SRCSND(const int32_t& force);  // SOURCE, with the THREAD part inside
void SRCRCV();
void SMGSND();                      // SMGSYS
void SMGRCV();

// Hands the function delimiters to the evaluator.
void QEXNFD();
// Closes the file of every source level of every thread.
void SRCCAL();
// The form-received word: set at every receipt, cleared and asked by the windowed forms.
void FMRSET();
void FMRCLR();
int32_t FMRQRY();

// After a send whose state did not come back: a terminal level pushed for the send is popped
// again and the current level's file is reopened where reading stopped.
void resume_after_send();


}  // namespace qex

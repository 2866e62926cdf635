// qex: the line engine's block: the line as read and as expanded, the echo and test modes, the
// last error, and the fault exchange with the host program.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "qex/line.h"

namespace qex {

enum EchoMode : int32_t { kEchoOff = 1, kEchoOn = 2, kEchoBrief = 3 };

// Fault states: the routine that owns each one. A suspended routine's pair (resume word,
// state) waits on the fault stack, innermost at the bottom.
enum FaultState : int32_t {
  kStateRdx = 101,   // QEXRDX
  kStateRdl = 102,   // QEXRDL
  kStateFun = 103,   // QEXFUN, the [function] evaluator
  kStateDfn = 104,   // QEXDFN
  kStateDir = 105,   // QEXDIR
  kStateDoex = 106,  // ADDOEX
  kStateEnd = 107,   // ADEND
  kStateGetp = 108,  // ADGETP
  kStatePush = 109,  // ADPUSH
  kStateFlus = 110,  // ADFLUS
  kStateGetl = 111,  // ADGETL
  kStateDo = 112,    // ADDO
};

// Requests handed to the host program as the status of QEXRDX.
enum Request : int32_t {
  kRequestNone = 0,
  kRequestShow = 1,    // answer a program-specific [SHOW] keyword (text in the exchange area)
  kRequestPoint = 2,   // get a point
  kRequestPush = 3,    // push a point on the point stack
  kRequestFlush = 4,   // flush queued points
  kRequestLast = 5,    // get the last point
  kRequestNumber = 6,  // read a number on the digitizer keypad
};

// The fault block and the exchange area with the host program.
struct FaultBlock {
  int32_t flag = 0;     // a routine has suspended and waits for the host program
  int32_t state = 0;    // current state code
  int32_t resume = 0;   // resume word of the suspending routine
  int32_t request = 0;  // request code for the host program
  int32_t stack = 0;    // fault stack: pairs (resume word, state code)
  Ftext<kLineMax> text;
  int32_t text_length = 0;
  double x = 0, y = 0;  // the point
  int32_t key = 0, mode = 0, flags = 0;
  int32_t status = 0;   // set by the host program
};

struct EngineBlock {
  Ftext<kLineMax> raw;  // the line as read, quoted strings in place, for the error report
  int32_t raw_length = 0;
  int32_t supp_pos = 0;  // position of the suppression character (1-based), 0 = none
  // Command repetition: the text between the repetition characters, the insertion position
  // in the work line (0 = no repetition pending) and the scan position in the text.
  Ftext<kLineMax> rep;
  int32_t rep_length = 0, rep_insert = 0, rep_scan = 1;
  Ftext<kLineMax> work;  // the line after in-line expansion
  int32_t work_length = 0;
  // Text set aside after &THEN, &ELSE, &WHILE, &UNTIL or &REPEAT (length 0 = none).
  Ftext<kLineMax> aside;
  int32_t aside_length = 0;
  int32_t echo = kEchoOff;
  int32_t data_unit = 0;  // unit of the &DATA file while a &DATA block is collected
  Ftext<128> data_file;     // the &DATA block's file
  Ftext<128> data_command;  // the command line that gets the file as its input
  int32_t test = 0;       // &TEST mode: lines are shown, not returned
  int32_t hold = 0;       // message-hold word: pending messages are not flushed before a read
  int32_t post_skip = 0;  // the block post-steps are skipped once
  int32_t dir_code = 0;   // code of the directive now dispatched
  int32_t settings_changed = 0;  // a setting that travels in the environment file changed
  // Macro and watch files stopped on a condition so far in this session (it travels, so that
  // the shell learns of a stop inside a command).
  int32_t stops = 0;
  // The error condition pending now was raised by a macro that ended with &RETURN &ERROR: a
  // caller that fails on it without being a file to stop (the outermost level) counts it as
  // a stop all the same. Cleared by the next condition check.
  int32_t returned_error = 0;
  // The last error: line number, file, thread and kind (1 warning, 2 error, 3 fatal).
  int32_t err_line = 0, err_kind = 0;
  Ftext<128> err_file;
  Ftext<32> err_thread;
  // What the &BRIEF echo showed last.
  int32_t echo_thread = -1, echo_uid = -1;
  Ftext<128> echo_base;
  FaultBlock fault;
};
// The line engine's block.
extern EngineBlock engine_block;

}  // namespace qex

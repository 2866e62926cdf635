// qex: the line engine: prepared lines from raw ones, the fault return to the host program,
// the &SEVERITY actions and the echo of lines.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "qex/engblock.h"
#include "qex/line.h"

namespace qex {


// The next prepared line into the field. Status 0 on entry asks for a new line; a request
// code asks to resume after the host program has served that request. Status 0 on return:
// the line is ready; 1..6: a request to serve through the exchange area before calling again
// with that code.
void QEXRDX(Fstr line, int32_t& status);
// One prepared line into the current line, or a return with the fault flag raised.
void QEXRDL();
// Applies the &SEVERITY actions to the severity raised in the message system.
void QEXSEV();
// Echo of a line by the echo mode; echo of the current line; a line shown in &TEST mode.
void QEXECO(Fstr text);
void QEXECX();
void QEXTST(Fstr text);

// The engine's starting state: echo &OFF, no &DATA, &TEST or suppression, no repetition,
// an empty fault stack.
void engine_reset();

// The fault stack: push a pair, pop one back (state first).
void fault_push(int32_t resume, int32_t state);
void fault_pop(int32_t& state, int32_t& resume);
// Frees the reserved symbols that occur in the first `length` characters of a line.
void release_symbols(Fstr line, int32_t length);
// True when lines of the current source are never shown (an encoded QEX file).
bool encoded_source();

}  // namespace qex

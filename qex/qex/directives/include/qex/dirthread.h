// qex: the thread, reply and control-enabling directives (&THREAD, &IACRETURN, &ENABLE) and
// the routine that installs the three handlers.
#pragma once
#include <cstdint>

#include "qex/srcsys.h"

namespace qex {

// Installs the handlers of &THREAD (61), &IACRETURN (64) and &ENABLE (67). Called by QEXCAL.
void dir_register_threads();

// &THREAD &CREATE | &DELETE | &FOCUS | &SYNCHRONIZE: status 0, or -1 after the message (a
// usage failure prints the usage text). A new thread's input is started by the handlers of
// &RUN, &MENU and &TTY with the rest of the line.
void ADTHRD(const int32_t& arg, int32_t& status);
// &IACRETURN <value>: the reply text of the current inter-application request; a value that
// holds a blank is tried as an expression. Status 0 or -1.
void ADIACRET(const int32_t& arg, int32_t& status);
// &ENABLE <&ON | &OFF> <thread name> <control>: a control of the pulldown or form menu a
// thread shows. Status 0, or the enabling routine's non-zero status.
void ADENABLE(const int32_t& arg, int32_t& status);


}  // namespace qex

// qex: the traceback of every thread's source levels, and the menus of the threads shown again
// after the interpreter state was received.
#pragma once

namespace qex {

// One header line per thread in use and one line per source level, from the bottom; the
// current thread and every source state are left as they were.
void SRCTRC();
// Every thread that shows a screen menu no longer on display has it made and shown again.
void THRSMG();

}  // namespace qex

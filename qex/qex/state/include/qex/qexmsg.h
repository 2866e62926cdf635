// qex: the interpreter's trace switches and its message routine.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/fstr.h"

namespace qex {

// Trace-switch block (set by &TRACE): words 1-8 the switches gen, str, src, sym, stk, fun,
// thr, men; word 9 the indentation column of trace lines; word 10 the iac switch.
struct TraceBlock {
  int32_t w[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};
// The trace switches.
extern TraceBlock trace_block;

enum class Trace : int32_t { gen = 0, str = 1, src = 2, sym = 3, stk = 4, fun = 5, thr = 6, men = 7, iac = 9 };

bool tracing(Trace t);
void set_trace(Trace t, bool on);

// Kinds: 0 message, 1 warning, 2 error, 3 fatal (ends the command), 4 trace line, -1 trace
// entry, -2 trace exit. The text is a template filled with the values queued before the call.
void QEXMSG(const int32_t& kind, Fstr text);
int32_t qexmsgC(int32_t kind, const char* text);

// Queue one value for the next template.
void queue_value(int32_t v);
void queue_value(std::string_view s);

// A trace line of the given kind when the switch is on; the values fill %1%, %2%, ... and are
// queued only then.
template <typename... A>
void trace_kind(Trace t, int32_t kind, const char* text, const A&... values) {
  if (!tracing(t)) return;
  (queue_value(values), ...);
  QEXMSG(kind, Fstr(text));
}
template <typename... A>
void trace(Trace t, const char* text, const A&... values) {
  trace_kind(t, 4, text, values...);
}

}  // namespace qex

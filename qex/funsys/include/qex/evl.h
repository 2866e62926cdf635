// qex: the [function] evaluator: the line entry, the function delimiters, the evaluation
// levels with their block lists, and the registration of function bodies by code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fstr.h"

namespace qex {

struct SpecialSetting;

constexpr int32_t kEvlLevels = 20;     // evaluations in progress at once
constexpr int32_t kResultMax = 1025;   // characters of a function result
constexpr int32_t kDelimiterMax = 15;  // characters of a function delimiter
constexpr char kOpenMarker = 1, kCloseMarker = 2;

// Error codes of one line evaluation.
enum EvalError : int32_t {
  kEvlFailed = -100,        // a function failed; its message is out
  kEvlUnrecognized = -102,  // an open delimiter at the very end of the line
  kEvlUnexpected = -103,    // a token that cannot stand where it stands
  kEvlNoMemory = -104,
  kEvlTruncated = -105,  // the expanded line is longer than the line's capacity
};

// ---- Block lists ------------------------------------------------------------------------
// A list of memory blocks released at once. Each block is one byte longer than asked and that
// byte is 0. Blocks come from chunks of the list, so one evaluation's memory is released in
// one walk over a few chunks.
struct EvlChunk;
struct EvlAllocs {
  EvlChunk* head = nullptr;
};
// A new block of `size` + 1 bytes; null when memory runs out.
void* evl_Alloc(EvlAllocs& list, size_t size);
// A copy of the text ended by a NUL; null when memory runs out.
char* evl_StrDup(EvlAllocs& list, std::string_view text);
// Releases every block of the list and clears its head.
void evl_FreeAllocs(EvlAllocs& list);

// ---- Evaluation levels ------------------------------------------------------------------
// One level per line evaluation in progress (0 to 19); a body that evaluates a line of its
// own (a typed answer, a menu pick) does so through EVLLIN, on the next level, with a scanner
// of its own. evl_PushLevel gives 1, or 0 when all 20 levels are in use; evl_PopLevel gives 1,
// or 0 when no level is open, and releases the level's block list.
int32_t evl_PushLevel();
int32_t evl_PopLevel();
// The current level (-1 when no evaluation runs) and its block list: every block of an
// evaluation (the marked line, pieces, arguments, results) and of the bodies it runs.
int32_t evl_Level();
EvlAllocs& evl_LevelAllocs();
// Ends the current level's evaluation with the error code: control goes back to the line
// entry of that level (a C++ unwinding, caught there), which reports the error and fails the
// line. Only while an evaluation runs.
[[noreturn]] void evl_Abort(int32_t error);
// A block that could not be had (null) ends the evaluation with kEvlNoMemory.
void* evl_CheckAlloc(void* block);

// ---- Function bodies ----------------------------------------------------------------------
// The arguments of a call: NUL-terminated texts, writable in place (a body may write its
// unquoted argument back over it), ended by a null entry.
struct ArgVector {
  char** argv = nullptr;
  int32_t count = 0;
};
// A body: the function code, its arguments (as many as Table 1 of the function table allows:
// the dispatcher has checked the count unless the code's count column reads "helper"), the
// result buffer of kResultMax + 1 bytes, cleared, and its length (kResultMax in, the result's
// length out). Status 0 with the result, or the failure status whose message the dispatcher
// gives: 1 to 4 argument k invalid, 5 or -2 wrong count, 98 the body failed, -1 result too
// long, -4 bad variable name, -5 user-file read, -6 overflow, -7 bad number, -8 and -10 [TASK],
// 99 reported by the body itself, -3 failed quietly; any other "Unknown error". Bodies take
// their memory from evl_LevelAllocs().
using FunctionBody = void (*)(const int32_t& code, ArgVector& args, char* result, int32_t& length, int32_t& status);
// Installs the body of a function code (1..100); null removes it. A code without a body is
// called as no function: "Invalid function name -- NAME -- not found".
void set_function_body(int32_t code, FunctionBody body);
FunctionBody function_body(int32_t code);

// ---- Line entry -------------------------------------------------------------------------
// EVLLIN: expands every [function] of the first `length` characters of the line in place,
// innermost first; the field's length is the line's capacity. Status 0 with the new length
// (the rest of the field blank); -1 when the quoted strings could not be restored (reported,
// length 0); 2 when the evaluation failed (reported, length 0): a call failed, a token stood
// where it cannot, memory ran out, the expanded line would not fit its capacity (after the
// warning "Evaluated line has been truncated."), or all 20 levels were in use. A line without
// a delimiter is left as it is after one pass over it.
void EVLLIN(int32_t& status, Fstr line, int32_t& length);

// The function delimiters: open and close, 0 to 15 characters each (longer ones are cut);
// "[" and "]" until set. The interpreter core hands its two 16-character settings over.
struct FunctionDelimiters {
  char open[kDelimiterMax];
  char close[kDelimiterMax];
  int32_t open_length = 1, close_length = 1;
  std::string_view first() const { return {open, static_cast<size_t>(open_length)}; }
  std::string_view second() const { return {close, static_cast<size_t>(close_length)}; }
};
void evl_SetDelimiters(Fstr open, Fstr close, const int32_t& open_length, const int32_t& close_length);
void evl_SetDelimiters(const SpecialSetting& functions);
const FunctionDelimiters& evl_Delimiters();
// Replaces, in the first `length` characters of the line, each open delimiter by the byte 1
// and each close delimiter by the byte 2; a longer delimiter shrinks the line (length out, the
// freed tail blank). 0 when no delimiter was found, -1 when the open and close counts differ,
// else 1. Bytes of double-byte characters (code-page classes 12, 13, 22) never match.
int32_t evl_MarkDelimiters(char* line, int32_t& length);

// Inter-application polling around an evaluation: switched off while a line is expanded and
// on again afterwards when it was on. Installed by the inter-application server; until then
// polling is never on. evl_KeepPollingOff drops the note of the evaluations in progress, so
// that polling stays off after them ([IACCLOSE]).
struct EvlPolling {
  int32_t (*on)() = nullptr;
  void (*set)(int32_t on) = nullptr;
};
void evl_SetPolling(const EvlPolling& polling);
void evl_KeepPollingOff();

// Counts since the start of the process, for tests: lines entered, lines in which delimiters
// were found (only these are copied, restored and parsed), chunks of block lists taken.
struct EvlCounters {
  int64_t lines = 0, marked = 0, chunks = 0;
};
const EvlCounters& evl_Counters();

// Prints the usage text of a function code (1..100); nothing for a code no function carries.
void evl_Usage(int32_t code);

// Plugs the evaluator into the interpreter core (its line entry and the delimiter hand-over)
// and installs the bodies it evaluates itself: the text functions and the quoting functions.
void evl_register();

}  // namespace qex

// The argument stream from the command shell: opening it, typed records read and written,
// the state blocks that close it.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// Argument block: the names ARGRCV derives from the IPC base name, shared with the exit routine.
struct ArgBlock {
  char status_file[128];
  char base[128];
  ArgBlock();
};
extern ArgBlock argcmn;

// Largest byte count of a string record the reader takes (its buffer holds 80 words).
constexpr int32_t kArgMaxString = 319;
// Longest text a string record is written with.
constexpr int32_t kArgSendString = 128;
// Name of the debug marker file that can stand in for the command line (honoured only when
// ZEM_DEBUG is set and not empty).
constexpr const char* kArgMarker = "DEBUG_DUVUDAD";

// Opens the argument stream named by the command line (or the debug marker), after removing
// the status file of an earlier run. Any failure is fatal; a base name longer than 128
// characters, or from the marker one holding "/" or "..", is refused.
void ARGRCV();

// Typed readers; a short stream is fatal "Cannot read argument (<reader>)".
void ARGRIN(int32_t& value);
void ARGRRL(float& value);
void ARGRDB(double& value);
// A string record into the field, blank-padded or cut; a count outside 0..319 is fatal.
void ARGRCH(Fstr field);
// The grid settings, kept inside the grid library.
void ARGRGR();
// The interpreter state and the pager store; marks them received for the exit routine.
void ARGRQX();
// The feature library's REL state; marks it received for the exit routine.
void ARGRRE();
// The states the exit routine sends back once they were read, and the routine that marks one
// received: the exit protocol installs it (the argument stream sits below it and does not call
// it by name). None installed: nothing is marked.
enum class ArgState { interpreter, rel };
void arg_on_state(void (*received)(ArgState));
// The closing state blocks, then the stream is closed.
void ARGEND();

// Typed writers on the stream open for writing. A string travels with at most 128 bytes.
void ARGSIN(const int32_t& value);
void ARGSRL(const float& value);
void ARGSCH(Fstr field);

// The same records for the NUL-terminated side. argrchC reads a string record into a buffer
// of `cap` bytes (NUL included) and leaves NUL-terminated text in it, never more than cap-1
// characters.
void argsinC(int32_t value);
void argsrlC(float value);
void argschC(const char* text);
void argrinC(int32_t* value);
void argrrlC(float* value);
void argrchC(char* buf, int32_t cap);

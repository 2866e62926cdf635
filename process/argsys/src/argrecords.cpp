// Typed records of the argument stream, and the state blocks around the arguments.
#include <cstring>
#include <string>

#include "argsys/argsys.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/stream.h"
#include "mofeat/feat.h"
#include "mogridio/grdset.h"

namespace {

void (*state_received)(ArgState) = nullptr;

void mark(ArgState state) {
  if (state_received) state_received(state);
}

// Does not return, so the readers carry on after a check without handling failure themselves.
[[noreturn]] void cannot_read(const char* reader) {
  std::string text = std::string("Cannot read argument (") + reader + ")";
  MESRTN(reader);
  FATAL(Fstr(text), -1);
}

void read_words(int32_t n, int32_t* words, const char* reader) {
  // Starting at -1 makes a status that was never set count as a failure.
  int32_t status = -1;
  SREAD(n, words, status);
  if (status != 0) cannot_read(reader);
}

}  // namespace

void ARGRIN(int32_t& value) {
  int32_t w = 0;
  read_words(1, &w, "ARGRIN");
  value = w;
}

void ARGRRL(float& value) {
  int32_t w = 0;
  read_words(1, &w, "ARGRRL");
  // The bits are copied, not converted: 1.0f travels as the word 1065353216.
  std::memcpy(&value, &w, sizeof value);
}

void ARGRDB(double& value) {
  int32_t w[2] = {0, 0};
  read_words(2, w, "ARGRDB");
  std::memcpy(&value, w, sizeof value);
}

void ARGRCH(Fstr field) {
  int32_t n = 0;
  read_words(1, &n, "ARGRCH");
  // The count decides how many words follow: it is checked against the buffer before use.
  if (n < 0 || n > kArgMaxString) cannot_read("ARGRCH");
  // 319 / 4 + 1 gives 80 words, enough for the largest count accepted above.
  int32_t words[kArgMaxString / 4 + 1];
  // The word count must follow the writer's formula, or the next record would be read from the
  // wrong place: 4 bytes take 2 words, not 1.
  read_words(n / 4 + 1, words, "ARGRCH");
  STRCH(words, n, field);
}

void arg_on_state(void (*received)(ArgState)) { state_received = received; }

void ARGRGR() {
  int32_t status = -1;
  GRDRCV(status);
  if (status != 0) cannot_read("ARGRGR");
}

// Reads in the order in which the shell sends the two parts, and marks the state only after both
// calls have returned.
void ARGRQX() {
  QEXRCV();
  P23RCV();
  mark(ArgState::interpreter);
}

void ARGRRE() {
  RELRCV();
  mark(ArgState::rel);
}

// The order mirrors the shell's send_closing_blocks. The stream is closed at the end, so every
// argument must have been read before this call.
void ARGEND() {
  MESRCV();
  WRKRCV();
  CRCV();
  PRJRCV();
  ISPRCV();
  LOGRCV(1);
  CPGRCV();
  SCLOSE();
}

void ARGSIN(const int32_t& value) { SWRITE(1, &value); }

void ARGSRL(const float& value) {
  int32_t w = 0;
  std::memcpy(&w, &value, sizeof w);
  SWRITE(1, &w);
}

void ARGSCH(Fstr field) {
  int32_t n = field.len() < kArgSendString ? field.len() : kArgSendString;
  // n/4 + 1 words: 33 for 128 bytes, padding zeroed.
  int32_t words[kArgSendString / 4 + 1];
  int32_t nbytes = 0;
  CHRSTR(field, n, words, nbytes);
  SWRITE(1, &nbytes);
  // Sized from the count CHRSTR returned, the same one just written, so that the reader computes
  // the same length.
  SWRITE(nbytes / 4 + 1, words);
}

void argsinC(int32_t value) { ARGSIN(value); }
void argsrlC(float value) { ARGSRL(value); }
void argschC(const char* text) { ARGSCH(Fstr(text ? text : "")); }
void argrinC(int32_t* value) { ARGRIN(*value); }
void argrrlC(float* value) { ARGRRL(*value); }

void argrchC(char* buf, int32_t cap) {
  // With no usable buffer the record is still read, into a field of length zero, so the stream
  // stays in step for the next reader.
  char none = ' ';
  // The field is the buffer less the room for the NUL.
  Fstr field = (buf && cap > 1) ? Fstr(buf, cap - 1) : Fstr(&none, 0);
  ARGRCH(field);
  if (buf && cap > 0) f772cee(buf, cap);
}

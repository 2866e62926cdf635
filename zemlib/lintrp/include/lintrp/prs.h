// The parsers: one call reads one field of a reply of a given kind, with a one-token
// look-ahead, and says in a fixed message what it expected.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// Position (first argument): 0 a new reply line; 1 the next field of the current line; 2 and
// 3 the same, with an empty field taken as the default (one blank, 0 or 0.0).
// Status (last argument): 0; -1 the field was not of the expected kind (message issued);
// -10001 end of input (no message).
constexpr int32_t kEndOfInput = -10001;

void PRSSTR(const int32_t& position, Fstr text, const int32_t& maxlen, int32_t& length, int32_t& status);
void PRSINT(const int32_t& position, int32_t& value, int32_t& status);
void PRSDBL(const int32_t& position, double& value, int32_t& status);
void PRSRL(const int32_t& position, float& value, int32_t& status);
void PRSTOK(const int32_t& position, int32_t& code, int32_t& status);
void PRSPEK(const int32_t& position, int32_t& cls, int32_t& status);
void PRSLOK(const int32_t& position, int32_t& cls, int32_t& status);
void PRSLKS(const int32_t& position, int32_t& cls, Fstr text, int32_t& length, int32_t& status);
void PRSEOL(int32_t& status);
void PRSRST(const int32_t& position, Fstr text, const int32_t& maxlen, int32_t& length, int32_t& status);
// Drops / marks the pending token.
void PRSCLK();
void PRSKEP();

// One number per prompt: `count` prompts of prompts.len() characters each, stored one after
// another from prompts.data(); kinds 1 integer, else single real; values out. Status 0; -1
// when the first reply is empty (or the interpreter's end-of-input line); -10001 at end of
// input.
void PRSSET(const int32_t& count, Fstr prompts, const int32_t* kinds, double* values, int32_t& status);
// The second form: kinds 1 integer, 2 real, 3 text; a text value goes into `texts` (count
// elements of texts.len() characters, stored one after another), a number for a text value as
// its text.
void PRSSET(const int32_t& count, Fstr prompts, const int32_t* kinds, double* values, Fstr texts,
            int32_t& status);

// Forms for the NUL-terminated side; each returns the status word, which travels through one
// process-wide word (so none of them is re-entrant). Text results are NUL-terminated within
// the buffer's size (the length returned is that of the text placed).
struct ParserBridgeBlock {
  int32_t status = 0;
};
extern ParserBridgeBlock prsbrg;

int32_t prsdblC(int32_t position, double* value);
int32_t prsintC(int32_t position, int32_t* value);
int32_t prstokC(int32_t position, int32_t* code);
int32_t prsrlC(int32_t position, float* value);
// `prompts` holds `count` prompts of equal length one after another.
int32_t prssetC(int32_t count, const char* prompts, const int32_t* kinds, double* values);
int32_t prsstrC(int32_t position, char* buffer, int32_t size, int32_t* length);
int32_t prsrstC(int32_t position, char* buffer, int32_t size, int32_t* length);
// The buffer is taken as 80 bytes.
constexpr int32_t kLookBufferSize = 80;
int32_t prslksC(int32_t position, int32_t* cls, char* buffer, int32_t* length);
int32_t prspekC(int32_t position, int32_t* cls);
int32_t prseolC();
void prsclkC();
// The location-parser placeholder; returns 9997.
int32_t prsdm3C(double x, double y, int32_t key);

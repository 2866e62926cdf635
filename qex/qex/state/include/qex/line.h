// qex: the line engine's state that the raw input fills and consults.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kLineMax = 1024;

struct LineBlock {
  Ftext<kLineMax> line;  // the current line: SRCGET leaves the next raw piece here
  int32_t length = 0;
  Ftext<kLineMax> token;  // the last token scanned
  int32_t token_length = 0;
  int32_t token_class = 0;  // 1 end of line, 2 word, 3 directive word, 5 token too long
  int32_t position = 1;     // scan position in the current line (1-based)
  Ftext<kLineMax> args;  // arguments of the running QEX file
  int32_t args_length = 0;
  int32_t args_parsed = 0;
  int32_t args_allowed = 0;       // &ARGS may still run: set when a QEX file is pushed
  int32_t data_active = 0;        // a &DATA block is being collected
  int32_t data_depth = 0;         // the source depth at which it was opened
  int32_t suppress = 0;           // the next line passes unprocessed
  int32_t abbreviations = 0;      // abbreviations are on
  int32_t watching = 0;           // a watch file is being written
  int32_t watch_commands = 0;     // &WATCH &COMMANDS: processed lines are recorded instead of raw input
  int32_t watch_coordinates = 0;  // &WATCH &COORDINATES
  int32_t encoded = 0;            // the current source is an encoded file: never echoed or recorded
  int32_t messages_off = 0;       // &MESSAGES &OFF
  int32_t menu_function = 0;      // a [MENU] function shows its own menu
  Ftext<32> program;              // the running command's name
  Ftext<128> eof_line{"QUIT"};    // the line returned when terminal input ends
  int32_t eof_length = 4;
  int32_t no_terminal = 0;        // no terminal input (QEXNTT)
};
// The line engine's state.
extern LineBlock line_block;

}  // namespace qex

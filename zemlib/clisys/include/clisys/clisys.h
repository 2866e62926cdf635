// Command lines read against usage strings: the compiled usage, its value store and accessors,
// the last command line, and two empty feature-slot routines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "base/fstr.h"

constexpr int32_t kMaxArguments = 50;
constexpr int32_t kMaxPolygonPoints = 500;
constexpr int32_t kArgumentTextWidth = 320;

// Argument kinds, in the order of their usage words.
namespace argkind {
constexpr int32_t integer = 1, real = 2, dbl = 3, string = 4, keyword = 5, eol = 6, coverage = 7, tin = 8,
                  box = 9, angle = 10, xy = 11, value = 12, query = 13, polygon = 14;
}

struct UsageArgument {
  int32_t kind = 0;
  int32_t required = 1;  // 1 required, 2 optional
  std::string name;      // display name (at most 128 characters)
  int32_t position = 0;  // position in the written usage
};

struct UsageKeyword {
  std::string word;  // upper case, at most 16 characters
  int32_t argument = 0;
  int32_t code = 0;
};

// The last command line and the usage line compiled for it.
struct CommandLineBlock {
  char last[1024];  // the last command line read; blank until one is read
  std::vector<int32_t> token_start, token_length;  // its tokens (1-based), the command word first
  std::vector<UsageArgument> arguments;  // the compiled line, repeat copies included
  int32_t count = 0;                     // arguments given out (after a match: those matched)
  int32_t written = 0;                   // arguments as written, before the repeat copies
  std::vector<UsageKeyword> keywords;
  int32_t repeat_first = 0, repeat_last = 0;  // argument numbers of the repeat sequence; 0 none
  int32_t longest = 0;                        // longest display name
  int32_t line_code = 0;                      // the "(n)" code of the compiled line
  int32_t store = -1;                         // value store; -1 when no usage is compiled
  CommandLineBlock();
};
extern CommandLineBlock clicmn;

// Copies the last command line into the field (blank-padded or cut).
void CLILST(Fstr text);

// Reads a command line (position 0 a new line, 1 the rest of the current line), finds the
// command in the usage table and matches its usage lines in turn. Status 0 matched; -10 the
// rest of the line was blank or the abbreviation ambiguous; -1 not in the table; -20 no line
// matched (the furthest attempt's messages and the usage are shown); -10001 end of input.
void CLINEXT(const int32_t& position, Fstr command, int32_t& line_code, int32_t& count, int32_t& command_code,
             int32_t& status);
// CLINEXT, then every argument unpacked by kind into the arrays (element n-1 for argument n;
// arrays of kMaxArguments elements): integers and keywords into `integers`, reals and angles
// into `reals`, doubles and values into `doubles`, the text kinds (and "*") into `texts`
// (elements of `text_length` characters). Boxes, points and polygons are left to their
// accessors.
void CLIGET(const int32_t& position, Fstr command, int32_t& count, int32_t* kinds, char* texts,
            const int32_t& text_length, int32_t* integers, float* reals, double* doubles, int32_t& command_code,
            int32_t& line_code, int32_t& status);
// Shows the usage of one command; "%1% not found" when the table does not hold it.
void CLIHLP(Fstr command);

// Compiles one usage text into the block (defaults into the value store when there is one).
// Status 0, or -1 after non-fatal messages naming the fault.
void CLIUSG(Fstr usage, int32_t& status);
// Matches the compiled line against the tokens of the last command line after the command
// word. True on a match (count = the arguments matched); `furthest` is the argument number at
// which the attempt ended.
bool CLIALL(int32_t& furthest);
// Writes the compiled line's usage display ("Usage:" and the command name), after `mark` in
// the first column when it is not empty.
void CLIPRT(Fstr command, Fstr mark);

// Accessors by argument number; a number outside 1 to the count, or a kind the accessor does
// not take, is fatal.
void CLIKND(const int32_t& n, int32_t& kind);
void CLISTR(const int32_t& n, Fstr text);
void CLIINT(const int32_t& n, int32_t& value);
void CLIREL(const int32_t& n, float& value);
void CLIDBL(const int32_t& n, double& value);
void CLIBOX(const int32_t& n, double* box);
void CLIPOINT(const int32_t& n, double& x, double& y);
// Point count, and the points as x, y pairs (room for kMaxPolygonPoints).
void CLIPLY(const int32_t& n, int32_t& count, double* points);
// Deletes the value store and frees the usage table.
void clifre();

// Routines of feature slots 63 and 64: they do nothing.
void FTSTB1(const int32_t& a1, const int32_t& a2, const int32_t& a3);
void FTSTB2(const int32_t& a1, const int32_t& a2, const int32_t& a3, const int32_t& a4);

// qex: the entry routines behind the base library's slots (lines, prompts, start-up macros,
// QEX tools, time stamps, the interpreter's start and end) and their NUL-terminated bindings.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kPromptMax = 128;

// The last point taken by the point directives (&GETPOINT and the like).
struct LastPoint {
  double x = 0, y = 0;
  int32_t key = 0;
  int32_t set = 0;  // a point has been taken
};

// The prompt and program part of the main interpreter block, with the words the entry
// routines keep. The program name, the end-of-input line and the no-terminal word live in
// the line block. Flags are 0 or 1.
struct EntryBlock {
  int32_t initialised = 0;  // QEXINI has run and QEXRLS has not
  Ftext<kPromptMax> prompt;  // the program's current prompt (QEXPRM)
  int32_t prompt_length = 0;
  Ftext<kPromptMax> saved;  // the prompt saved by QEXSPR
  int32_t saved_length = 0;
  int32_t saved_flag = 0;   // a prompt is saved: the shown prompt has no ": " ending
  Ftext<kPromptMax> text;   // a further text of the block, kept blank
  int32_t point_input = 0;  // the program can deliver points (QEXGRA)
  int32_t tty_request = 0;  // set by &TTY, consumed by QEXTTD / QEXTTX
  int32_t tty_depth = 0;    // the source depth QEXTTD pushed the terminal at
  int32_t env_received = 0;
  int32_t menu_source = 0;  // QEXCHK: the current source is a screen, tablet or digitizer menu
  int32_t stamps = 0;       // &PT: prompts carry a time stamp
  int32_t stamp_once = 0;   // the next prompt carries one
  int32_t messages_all = 0; // &MESSAGES &OFF &ALL: messages forced off
  int32_t terminal_set = 0; // a terminal type has been set with &TERMINAL
  int32_t fullscreen = 0;   // full-screen mode: 0 &OFF, 1 &ON, 2 &POPUP, 3 &NOPAGING
  int32_t command_unit = 0; // a command file read by RDLINE instead of the interpreter, 0 = none
  Ftext<128> watch_file;    // the file &WATCH records into
  Ftext<128> station;       // the current station (&STATION), blank for none
  int32_t seed = 0;         // random seed, 0 = none set
  // Time stamps: the clock at the last stamp (centiseconds of the day, CPU seconds, I/O
  // operations) and the date and time the interpreter started (year, month, day, hour,
  // minute, second, centisecond).
  int32_t stamp_cs = 0;
  double stamp_cpu = 0, stamp_io = 0;
  // The stopwatch's CPU seconds and I/O operations since the stamp, kept while it is stopped.
  double elapsed_cpu = 0, elapsed_io = 0;
  int32_t started[7] = {0, 0, 0, 0, 0, 0, 0};
  LastPoint point;
};

// Base-slot routines (slot number in brackets).
void RDLINE(Fstr line, int32_t& endflag);   // [16] the next prepared line; end flag 1 at end of input
void RDLINE2(Fstr line, int32_t& endflag);  // [77]
void QEXPRM(Fstr prompt);                    // [17]
void QEXSTU(Fstr name);                      // [18] runs a start-up macro
void QEXLIN(Fstr line);                      // [19] a line for the command cache
void QEXATL(Fstr command, int32_t& status);  // [20] the command as a QEX tool
void QEXCHK();                               // [21]
void QEXTTD();                               // [22]
void QEXTTX();                               // [23]
void QEXNTT();                               // [24]
void QEXQIT();                               // [25]
void QEXINI();                               // [26]
void QEXPRG(Fstr name);                      // [27]
void QEXGPR(Fstr name);                      // [28]
void QEXLAT(Fstr prefix, const int32_t& length);  // [29] lists the QEX tools
void QEXSPR(Fstr prompt, const int32_t& length);  // [30]
void QEXRPR();                               // [31]
void QEXEOF(Fstr text);                      // [32]
void QEXDPR();                               // [56] shows the prompt
void QEXWEC(Fstr text);                      // [64] watch record of a coordinate line

// Releases the interpreter (closing the watch file when asked); does nothing when it is not
// initialised. QEXINI after it starts the interpreter afresh.
void QEXRLS(const int32_t& close_watch);

// Called directly.
void QEXGRA();
void QEXINF(const int32_t& code, int32_t& value);
void QEXOFF();
// The command's answer to a [SHOW] keyword, cut or padded to the result field.
void SHOWS(Fstr keyword, Fstr result, int32_t& status);
void nttsetC();
void iacttyC();
// The exchange area with the host program: mode 1 reads it into the arguments (status out 0),
// mode 2 writes the arguments into it.
void QEXFLC(const int32_t& mode, Fstr text, int32_t& status);
void QEXFLP(const int32_t& mode, int32_t& key, int32_t& mode_word, double& x, double& y, int32_t& flags,
            int32_t& status);
void QEXFLD(const int32_t& mode, double& value, int32_t& status);
void QEXRDM(int32_t& seed, int32_t& status);
void QEXRDS(const int32_t& seed);
// Time stamps: the time of day "hh:mm:ss " and the elapsed, CPU and I/O differences since the
// previous stamp; QEXPTS joins the three numbers to the time of day.
void QEXPTV(Fstr text, double& elapsed, double& cpu, double& io, int32_t& precision);
// The stopwatch of the CPU and I/O stamps: code 1 stops it (the amounts since the stamps are
// kept), any other code resumes it against this process's clocks. Nothing while the timer
// travels unconverted.
void QEXPTF(const int32_t& code);
void QEXPTS(Fstr text, int32_t& length);
void QEXWPT(const double& x, const double& y, const int32_t& key, const int32_t& with_key);

// File listing into the string list: kind 1 files, 2 directories, 3 directories that pass the
// existence test of code 60, 4 the drives. Status 0, -12 the directory cannot be opened, -13 a
// read error, -14 no such directory.
void FUNLFI(Fstr pattern, Fstr directory, const int32_t& kind, const int32_t& names_only, int32_t& count,
            int32_t& width, int32_t& status);
// Sorts the names of the string list and drops repeated names.
void FUNSRT();
void FUNSR1(int32_t* record, int32_t& end);
int32_t FUNSC1(const int32_t* a, const int32_t* b);
void FUNSW1(const int32_t* record);
// A file filter that accepts every entry.
int32_t FUNSOK(Fstr name);

// Bindings for the NUL-terminated side.
int32_t qexatlC(const char* text);
void qexchsC(int32_t code, char* buffer);  // buffer of 129 bytes
int32_t qexendC();
int32_t qexenvC(int32_t code, const char* text1, int32_t length1, const char* text2, int32_t length2);
int32_t qexfilC(const char* file, const char* arguments);
void qexgraC();
int32_t qexinfC(int32_t code);
int32_t qexiniC();
int32_t qexintC(int32_t code);
int32_t qexlatC(const char* prefix);
int32_t qexlinC(const char* text);
int32_t qexlogC(int32_t code);
int32_t qexnttC();
int32_t qexoffC();
int32_t qexprgC(const char* name);
int32_t qexprmC(const char* text);
int32_t qexqitC();
int32_t qexrprC();
int32_t qexsprC(const char* text);
int32_t qexttdC();
int32_t qexttxC();
int32_t qexttyC();
// The next line into a buffer of `length` + 1 bytes; the end flag.
int32_t rdlineC(char* buffer, int32_t length);
int32_t showsC(const char* keyword, char* buffer, int32_t length);
int32_t srcfnsC(const char* name, int32_t type, char* buffer, int32_t length);
int32_t qexyttC();
int32_t qexstuC(const char* name);
void srciacC(const char* line);
int32_t qexrrvC(char* line, int32_t* length, int32_t capacity, int32_t release);

}  // namespace qex

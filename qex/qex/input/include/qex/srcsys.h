// qex: input sources: the current source level, its saved levels, the terminal history, the
// search paths, and the readers of raw lines.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "base/fstr.h"
#include "qex/srcblock.h"

namespace qex {

// Types 21-24 and 27-29.
bool screen_menu_type(int32_t type);
// The 14-character name of a source type for traces and the traceback (blank for none).
const char* source_type_name(int32_t type);

// Readers of raw lines.
void SRCGET(int32_t& status);
// True when the current line stands for the end of terminal input (the end-of-input line, or
// "QUIT" with no terminal to read): it reaches the program as it stands, since special
// characters or abbreviations that made it fail, continue or become a directive would have it
// read, and fail, for ever.
bool terminal_ended();
void SRCRDL(Fstr line, int32_t& length, int32_t& end);
bool SRCHIS(Fstr line, int32_t& length);
void SRCRDW(const int32_t& unit, const int32_t& coordinates, Fstr line, int32_t& length, int32_t& status);
void SRCWAT(Fstr name, int32_t& status);
void SRCSTA(Fstr name, Fstr args, int32_t& status);
void SRCUNC(Fstr line, int32_t& length);

// Finding files.
void SRCFND(Fstr result, Fstr name, const int32_t& type);
void QEXFND(Fstr result, Fstr name, const int32_t& type);
void SRCPTH(const int32_t& type, Fstr list, int32_t& status);
void QEXREX(Fstr result, const int32_t& type);
void SRCADX(Fstr name, const int32_t& type);
// Base slot 33: the full name along the search path of a type, cut or padded to the field.
void SRCFNS(Fstr name, const int32_t& type, Fstr full);

// Source levels.
void SRCPSH();
void SRCPOP();
void SRCSPS();
void SRCSPP();
void SRCRLS();
void SRCRST(const int32_t& reopen);
void SRCZER();
void SRCINI();
void SRCQIT();
void SRCSDP(Fstr title);
void SRCCSH();
void SRCCLC();
void src_flush_cache_if_empty();
void SRCTTY();
void SRCRTN();
void SRCSTP();
void SRCCA();
void SRCROP();
// Records a request line for the terminal reader.
void SRCIAC(Fstr line);

// Sets the level's file name (and its base name) from a text.
void src_set_name(std::string_view name);

// Clears the no-terminal word that QEXNTT sets: the outermost source level reads the
// terminal again.
void SRCYTT();

}  // namespace qex

// qex: interpreter threads: the table of 20 input contexts, their choice and their end.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "base/fstr.h"
#include "qex/thrblock.h"

namespace qex {


void THRINI();
void THRCHK(Fstr name, Fstr lowered, int32_t& slot, int32_t& status);
void THRNEW(Fstr name, int32_t& status);
void THRCRE(Fstr name, int32_t& status);
void THRTTY();
void THRCSH(Fstr name);
void THRIAC();
void THRSAV();
void THRCTX(const int32_t& slot);
void THRTYP(const int32_t& type, const int32_t& menu_id);
void THRFND();
void THRKIL(const int32_t& slot);
void THRABO();
void THRDEL(Fstr name, int32_t& status);
void THRREM(const int32_t& code);
void THRPSH();
void THRPOP();
int32_t THRCUR();
int32_t THRMAX();
void THRNAM(Fstr name, int32_t& slot);
void THRID(Fstr name, int32_t& id);
void THRUID(const int32_t& menu_id, int32_t& uid);
// The focus list and the switch to the thread of a picked menu.
void THRFCA();
void THRMEN(const int32_t& menu_id);
// The THREAD part of the environment file; its words (185 and the 160 of the names).
void THRSND();
std::vector<int32_t> thread_words();
void THRRCV();

}  // namespace qex

// The command file that stands in for interactive input.
#include <cstring>

#include "afile/afile.h"
#include "lintrp/lin.h"
#include "mobase/lun.h"
#include "mobase/mes.h"

CommandFileBlock filtrp;

CommandFileBlock::CommandFileBlock() { std::memset(name, ' ', sizeof name); }

void LINTRP(Fstr name, int32_t& status) {
  CommandFileBlock& F = filtrp;
  if (F.open) ACLOSE(F.unit);
  F.unit = 0;
  F.open = 0;
  F.active = 0;
  // The name as 128 characters: a shorter field is padded, never read past.
  char n128[128];
  Fstr(n128, 128).set(name.all());
  int32_t unit = 0;
  AOPEN(unit, Fstr(n128, 128), status);
  if (status != 0) {
    NONFTL("Unable to open command file.", -1);
    return;
  }
  F.unit = unit;
  F.open = 1;
  std::memcpy(F.name, n128, sizeof F.name);
}

void LINQRY(int32_t& flag, Fstr name) {
  flag = filtrp.open;
  name.set(Fstr(filtrp.name, 128).all());
  filtrp.active = flag;
}

void LINRDF(Fstr text, int32_t& endflag) {
  endflag = 0;
  int32_t length = 0, status = 0;
  MREADA(filtrp.unit, text, length, status);
  if (status > 0) {
    endflag = 1;
    return;
  }
  if (status == -1) {
    // The end of the file is the end of input: a prompt that still wants a reply ends its
    // command instead of taking "END" as the answer again and again.
    NONFTL("Unexpected End-Of-File Encountered while reading INPUT file.", -1);
    text.set("END");
    endflag = 1;
  }
}

void LINCLF() {
  if (filtrp.open) ACLOSE(filtrp.unit);
  filtrp.unit = 0;
  filtrp.open = 0;
  filtrp.active = 0;
  std::memset(filtrp.name, ' ', sizeof filtrp.name);
}

void LINFGT() {
  filtrp.open = 0;
  filtrp.active = 0;
}

void LINRSU() {
  filtrp.unit = 0;
  filtrp.open = 0;
}

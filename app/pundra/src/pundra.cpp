// The PUNDRA main routine: the gridding commands' main routine with PUNDRA's name and worker;
// its question is TOVRAN's.
#include "pundra/pundra.h"

#include "gridsys/command.h"
#include "pundra/punwrk.h"

namespace {
constexpr GrsCommand kPundra{"PUNDRA", {"Convert the Entire Coverage(Y/N)?", 8}, true, PUNWRK};
}  // namespace

int32_t PUNDRA() { grsrun(kPundra); }

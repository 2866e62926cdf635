// The TOVRAN main routine: the gridding commands' main routine with TOVRAN's name, question
// and worker.
#include "tovran/tovran.h"

#include "gridsys/command.h"
#include "tovran/tovwrk.h"

namespace {
constexpr GrsCommand kTovran{"TOVRAN", {"Convert the Entire Coverage(Y/N)?", 8}, true, TOVWRK};
}  // namespace

int32_t TOVRAN() { grsrun(kTovran); }

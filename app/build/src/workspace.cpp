// The builder's workspace and its hook table.
#include "build/bldwrk.h"

BuildWorkspace bldws;
BuildHooks bldhok;

void BLDHOK(const BuildHooks& hooks) { bldhok = hooks; }

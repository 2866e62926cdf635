// The projection service of the tests: the commands' own (PRJSRV), or none.
#pragma once
#include "projectsys/prj.h"

// Registers the commands' projection service (true) or empties the slot (false).
void register_test_service(bool on);

// The projection service of the tests: a dataset's projection is its projection file, read
// by the definition parser.
#pragma once
#include "projectsys/prj.h"

// Projection service 0: the dataset's projection file read with PRJPRS (mode 1), its datum
// block on side 1. Without the file: projection 45, status 0.
PrjServiceFn test_projection_service;
// Registers it (true) or empties the slot (false).
void register_test_service(bool on);

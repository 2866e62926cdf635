// Map libraries: the catalogue of the libraries known to the system, the QIRO table LIBRARIES
// (owner "ZEM", items NAME and LOCATION) in the directory that MLNAME gives for kind 101
// ($ZEMHOME/maplib/qiro).
#pragma once
#include <cstdint>

#include "base/fstr.h"

// Looks a library up by name (compared upper-cased in 32 characters): its LOCATION (in the
// platform's path form) into the field. 0 found; -1 LIBRARIES cannot be opened (the feature
// library's cannot-open message); -2 no such library, or a location longer than the field.
void LDREAD(Fstr name, Fstr location, int32_t& status);
// 1 when LDREAD finds the library, else 0.
void LDEXIS(Fstr name, int32_t& exists);

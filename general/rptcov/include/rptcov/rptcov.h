// The coverage description of &DESCRIBE: RPTCOV counts a coverage's feature classes and
// subclasses, measures their attribute tables and fills the coverage block that the DSC$
// reserved variables read through the getters below; with the print flag it also writes the
// printed coverage description.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// Describes the named coverage: status 0 described; -1 not a coverage, or a subclass listing
// or subclass file failed to open (the block is then left as it was); 1 the printed
// description ended early on a failed line write.
void RPTCOV(Fstr name, const int32_t& print, int32_t& status);

// Getters of the coverage block (codes as DSC$ numbers them). The text getters copy the value
// into the caller's field, cut or padded with blanks.
void RPTINT(const int32_t& code, int32_t& value);
void RPTDBL(const int32_t& code, double& value);
void RPTCHR(const int32_t& code, Fstr value);   // 128-character texts 1, 2
void RPTCH2(const int32_t& code, Fstr value);   // 1024-character lists 1 to 11
// 1 once a coverage has been described.
int32_t RPTVLD();

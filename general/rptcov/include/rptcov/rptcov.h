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
// into the caller's field, cut or padded with blanks. A code outside the getter's range ends
// the command: "Invalid CODE (RPTINT)" and so on.
void RPTINT(const int32_t& code, int32_t& value);
void RPTDBL(const int32_t& code, double& value);
void RPTCHR(const int32_t& code, Fstr value);   // 128-character texts 1, 2
void RPTCH2(const int32_t& code, Fstr value);   // 1024-character lists 1 to 11
// 1 once a coverage has been described.
int32_t RPTVLD();

// What of the block travels to a command that this one starts: the six doubles, integers 1
// to 25 and the two texts. RPTCLD stores them and leaves the made-flag, integers 26 and 27
// and the lists as they are (in a started command the values count as not set until it
// describes a coverage itself).
struct RptcovPart {
  double dbl[6] = {};
  int32_t ints[25] = {};
  char text[2][128] = {};
};
void RPTCSV(RptcovPart& out);
void RPTCLD(const RptcovPart& in);
// Clears the made-flag: &DESCRIBE of a name that is no dataset, so that DSC$ values of the
// previous coverage are not read as this one's.
void RPTCLR();

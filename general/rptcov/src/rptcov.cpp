// Placeholder until the coverage describer is built: no coverage is ever described.
#include "rptcov/rptcov.h"

void RPTCOV(Fstr, const int32_t&, int32_t& status) { status = -1; }
void RPTINT(const int32_t&, int32_t& value) { value = 0; }
void RPTDBL(const int32_t&, double& value) { value = 0.0; }
void RPTCHR(const int32_t&, Fstr value) { value.clear(); }
void RPTCH2(const int32_t&, Fstr value) { value.clear(); }
int32_t RPTVLD() { return 0; }

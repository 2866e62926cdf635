// The context block's preset value and the read-ahead option.
#include "ctxsys/ctxsys.h"

ContextBlock ctxcmn;

void CTXPRE(const int32_t& preset) { ctxcmn.format_code = preset; }

void QRYOPT(int32_t& option) { option = 0; }

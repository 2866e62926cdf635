// The embedding test and the canvas-size notice.
#include "mobase/display.h"

int32_t bAm_I_PLIX() { return 0; }
int32_t AM_I_PLIX() { return 0; }
void IGLRESIZE(const int32_t&, const int32_t&, const int32_t&) {}

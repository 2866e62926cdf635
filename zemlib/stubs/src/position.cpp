// Placeholders of the drawing driver's position entries: no canvas, nothing to draw.
#include "stubs/position.h"

__attribute__((weak)) void STARTPOSITION_F(const double&, const double&) {}
__attribute__((weak)) void UPDATEPOSITION_F(const double&, const double&) {}
__attribute__((weak)) void ENDPOSITION_F() {}

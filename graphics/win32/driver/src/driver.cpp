// Drawing driver entries of the start-up.
#include "driver/driver.h"

void PUMPTIMER_F() {}

int32_t GetXKeyStroke() { return 0; }

void MOWINCLOSE_F(const int32_t&) {}

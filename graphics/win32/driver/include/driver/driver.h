// Drawing driver entries reached through the base library's slots and the menu release.
#pragma once
#include <cstdint>

// The timer pump (no canvas is ever open yet: nothing to pump).
void PUMPTIMER_F();
// The last digit key struck in a canvas as a character code; 0 when none.
int32_t GetXKeyStroke();
// Closes all canvas views of the display class.
void MOWINCLOSE_F(const int32_t& dclass);

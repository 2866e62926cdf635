// The drawing driver's position entries that the digitizer calls while it tracks the cursor:
// a crosshair band anchored at a map point, moved to another, and removed. Until the drawing
// driver has them they are empty placeholders (weak, so that the driver's own, or a test's,
// take their place).
#pragma once

void STARTPOSITION_F(const double& x, const double& y);
void UPDATEPOSITION_F(const double& x, const double& y);
void ENDPOSITION_F();

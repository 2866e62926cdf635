// The digitizer: its transformation from digitizer to map coordinates, and the device state
// that the line readers query.
#pragma once
#include <cstdint>

// x' = m11 x + m12 y + m13, y' = m21 x + m22 y + m23; m14 and m24 are kept by the driver.
struct DigitizerTransform {
  double m11 = 0, m12 = 0, m13 = 0, m14 = 0;
  double m21 = 0, m22 = 0, m23 = 0, m24 = 0;
  int32_t trntyp = 0;  // 0 not set, 1 the identity affine
};
extern DigitizerTransform dgtcmn;

// The device: its type (0 no digitizer, 1 the generic serial device) and the release-wait
// flag. No device is loaded in these commands.
struct DigitizerDevice {
  int32_t type = 0;
  int32_t release_wait = 0;
};
extern DigitizerDevice dgdcmn;

// Resets the transformation to the identity and marks it set; m14 and m24 stay as they are.
void DGTRST();
// Code 1 the device type (0 = no digitizer), code 2 1 while the device waits for a release;
// any other code ends the command (fatal).
int32_t VALDG(const int32_t& code);
// A number typed on the digitizer's keypad; 0 when there is no digitizer to type it on.
void DGNUMB(int32_t& number);

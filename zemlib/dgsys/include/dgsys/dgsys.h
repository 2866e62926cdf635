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

// A digitizer request (1 open, 2 point read, 3 key read, 4 close, 5 stream read, 6 flush, 7
// prompt, 8 wait for release, 9 back to point mode) as the driver of a device type serves it:
// x and y in and out (table units), the key pressed, status 0 or the driver's failure.
using DigitizerDriver = void (*)(const int32_t& request, double& x, double& y, int32_t& key, int32_t& status);

// The device: its type (0 no digitizer, 1 the generic serial device), the release-wait flag,
// and the driver that serves the requests of type 1 (none until a device is provided). No
// device is loaded in these commands.
struct DigitizerDevice {
  int32_t type = 0;
  int32_t release_wait = 0;
  DigitizerDriver driver = nullptr;
};
extern DigitizerDevice dgdcmn;

// Resets the transformation to the identity and marks it set; m14 and m24 stay as they are.
void DGTRST();
// Code 1 the device type (0 = no digitizer), code 2 1 while the device waits for a release;
// any other code ends the command (fatal).
int32_t VALDG(const int32_t& code);
// A number typed on the digitizer's keypad; 0 when there is no digitizer to type it on.
void DGNUMB(int32_t& number);

// Every digitizer request goes through the dispatcher: type 1 to its driver, type 0 (or a type
// 1 without a driver) status -9 and nothing else; another type is the error "Unknown digitizer
// device type".
void DGINTF(const int32_t& request, double& x, double& y, int32_t& key, int32_t& status);
// One point and the key pressed (request 2); nothing is read without a digitizer, and the
// status is not passed back.
void DGCOR(double& x, double& y, int32_t& key);
// Flushes the digitizer's input: mode 1 request 6, any other mode request 8 (wait for release).
void DGFLSH(const int32_t& mode);

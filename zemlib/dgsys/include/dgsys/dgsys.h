// The digitizer: the description of the device and its state (dgcom), the requests and the
// generic line driver that serves them, the keypad number, the description loader, and the
// transformation of table points onto the map (dgtcmn) with its control-point fit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fstr.h"

// ---- The transformation ------------------------------------------------------------------

// The 2-by-4 matrix in storage order (row index fastest) and its kind. For a table point (x, y):
// X = m11 x + m12 y + m13, Y = m21 x + m22 y + m23; kind 2 (projective) divides both by m14 x +
// m24 y + 1; kinds 1 (affine) and 3 (similarity) keep m14 = m24 = 0.
struct DigitizerTransform {
  double m11 = 0, m21 = 0, m12 = 0, m22 = 0, m13 = 0, m23 = 0, m14 = 0, m24 = 0;
  int32_t trntyp = 0;  // 0 until the start-up reset, then 1 affine, 2 projective, 3 similarity
};
extern DigitizerTransform dgtcmn;

// Resets the transformation to the identity affine; m14 and m24 stay as they are.
void DGTRST();
// Operation 1 sets the kind (1 to 3, else fatal "Invalid TRNTYP (DGMATX)") and the 8 values in
// storage order; operation 2 gives them back; any other operation does nothing.
void DGMATX(const int32_t& operation, int32_t& trntyp, double* matrix);
// A table point carried onto the map by the current transformation.
void DGXFRM(const double& x, const double& y, double& mx, double& my);
// One stream point (request 5) carried onto the map.
void DGSXFM(double& mx, double& my, int32_t& key);
// Fits the transformation of kind trntyp (1 affine, 2 projective, 3 similarity; any other is
// fatal "Invalid TRNTYP (DGTRAN)") that carries the n table points onto the n map points, and
// reports its quality: the scale (map units per table unit), the RMS and residuals on the table
// (from the reverse transformation; kind 3 gives only the RMS, the map RMS over the scale) and on
// the map. Status 0 with the new transformation stored; -1 when the points do not determine it
// (too few, coincident, collinear), its scale is zero or its reverse fails: then nothing is
// stored and no output is written.
void DGTRAN(const int32_t& n, const double* map, const double* table, const int32_t& trntyp, double& scale,
            double& table_rms, double& map_rms, double* table_residuals, double* map_residuals, int32_t& status);

// ---- The description and the device state --------------------------------------------------

constexpr int32_t kDigitizerKeys = 16;
constexpr int32_t kDigitizerLine = 32;  // characters of a device line kept
// The six command strings, in the order of their lengths.
enum DigitizerString : int32_t { kDgInit, kDgStop, kDgStream, kDgPoint, kDgPrompt, kDgQuery };
// Key codes with a meaning of their own, and what the key state holds besides a code.
constexpr int32_t kKeyMoved = 99;     // a record with no button pressed
constexpr int32_t kKeySpecial = 98;   // toggles continuous capture
constexpr int32_t kKeyEnter = 10;     // ends a keypad number
constexpr int32_t kKeyErase = 12;     // erases its last digit
constexpr int32_t kStateIdle = -99;   // after open, a flush or a moved record
constexpr int32_t kStateSpecial = -98;  // while the special key is held

// The description of the digitizer (filled by the loader) and the state its requests keep.
struct DigitizerDescription {
  char record_format[40];  // reads the key text (4), x and y of one device line
  char device_reply[40];   // the answer to the query string, learned at open
  char key_texts[kDigitizerKeys][4];
  char port[128];          // port:baud:parity:bits
  char strings[6][30];     // init, stop, stream mode, point mode, prompt, query
  double table_width, x_scale, x_offset;   // x = raw / scale + offset, valid from 0 to the width
  double table_height, y_scale, y_offset;
  double last_point[2];    // map point of the last request that ended with a key
  int32_t device_type;     // 0 no digitizer, 1 the generic line driver
  int32_t lengths[6];      // used lengths of the strings; 0 or less: never sent
  int32_t key_count;
  int32_t key_codes[kDigitizerKeys + 1];  // [0] the key state, [1..16] the codes of the texts
  int32_t menu_strip;      // the strip x <= 3, y <= 0.35 is a keypad
  int32_t menu_then_point; // a keypad pick on a point or stream request is followed by a point
  int32_t point_mode;      // 1 in point mode, 0 after the stream-mode string
  int32_t release_wait;    // in stream mode a press is returned once another code arrives
  int32_t continuous;      // continuous capture on (key 98)
};
extern DigitizerDescription dgcom;

// A digitizer request: 1 open, 2 point read, 3 key read, 4 close, 5 stream read, 6 flush, 7
// prompt, 8 wait for release, 9 back to point mode.
using DigitizerRequest = int32_t;
// A request as the driver of a device type serves it: x and y in and out (table units), the
// key, status 0 or the failure.
using DigitizerDriver = void (*)(const DigitizerRequest& request, double& x, double& y, int32_t& key, int32_t& status);
// The driver of device type 1 (the generic line driver; tests may put another in its place).
struct DigitizerDrivers {
  DigitizerDriver generic;
};
extern DigitizerDrivers dgdrv;

// Every digitizer request goes through the dispatcher: type 1 to its driver, type 0 (or a type 1
// without a driver) status -9 and nothing else; another type is the error "Unknown digitizer
// device type".
void DGINTF(const DigitizerRequest& request, double& x, double& y, int32_t& key, int32_t& status);
// The generic line driver: the device sends one line per reading (key text, x, y), read with the
// description's record format. Status 0; -1 when the port cannot be opened, a command string
// cannot be sent, the device gives no repeated reply in 64 lines (open, flush), or 10 reads in a
// row fail (a line that is merely quiet is waited on).
void DGSUBS(const DigitizerRequest& request, double& x, double& y, int32_t& key, int32_t& status);
// One point and the key pressed (request 2); the status is not passed back.
void DGCOR(double& x, double& y, int32_t& key);
// One key (request 3).
void DGKEY(int32_t& key);
// One stream point and key (request 5).
void DGSTRM(double& x, double& y, int32_t& key);
// Flushes the digitizer's input: mode 1 request 6, any other mode request 8 (wait for release).
void DGFLSH(const int32_t& mode);
// Code 1 the device type (0 = no digitizer), code 2 1 when the release-wait flag is set; any
// other code ends the command (fatal "Invalid CODE (VALDG)").
int32_t VALDG(const int32_t& code);
// A number typed on the keypad: digits 0 to 9 (at most nine), 10 ends it, a key above 10 erases
// the last digit (the bell when there is none), echoed on the terminal. 0 for no digits; a key
// that does not come (the request failed) ends the entry.
void DGNUMB(int32_t& number);

// One device line read with the record format: 0 with the key text and the raw x and y, 1 a
// read error, -1 the end of the record.
int32_t dgrecord(Fstr line, char* key_text, double& raw_x, double& raw_y);
// The code of a key text (its 4 characters compared exactly) among the texts in use; false
// when it is none of them.
bool dgkeycode(const char* key_text, int32_t& code);

// ---- The description loader ---------------------------------------------------------------

// Fills dgcom from a description file of "key = value" lines (docs/formats.md). The block is
// reset first; on success the device type is the file's (1 by default) and the driver is ready
// for request 1. Status 0; -1 when the file cannot be read or a line is wrong: the message names
// the file and the line, and dgcom stays zero (no digitizer).
void DGLOAD(Fstr path, int32_t& status);
// The same over a text: 0, or -1 with the number of the bad line (0 for the file as a whole)
// and what is wrong with it; dgcom is zero on failure.
int32_t dgload_text(std::string_view text, int32_t& line, std::string& why);

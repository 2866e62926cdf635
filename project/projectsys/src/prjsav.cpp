// One side of the projection common saved into a 150-word area and restored from it; the
// side's service flag and the projection command flag.
#include <cstring>

#include "mobase/prjsvc.h"
#include "mobase/stream.h"
#include "projectsys/prj.h"

namespace {

// Word positions (0-based) of the save area.
constexpr int kMatrices = 0, kParameters = 24, kDensify = 54, kGeneralize = 56, kUnitsFactor = 58,
              kZunitsFactor = 60, kXshift = 62, kYshift = 64, kProjection = 66, kZone = 67, kUnits = 68,
              kSpheroid = 69, kDensifyFlag = 70, kGeneralizeFlag = 71, kService = 72, kDatum = 73,
              kZunits = 74, kQuadrant = 75, kFormat = 76, kZunitsName = 96, kSideText = 106;

// A double takes two 32-bit words. The bytes are copied because the word array need not be aligned
// for a double.
void put(int32_t* save, int at, double v) { std::memcpy(save + at, &v, sizeof v); }
double get(const int32_t* save, int at) {
  double v;
  std::memcpy(&v, save + at, sizeof v);
  return v;
}

// The rows of matrices s and s + 2 that words 1 to 24 hold: for each coefficient (outer),
// both rows of the forward matrix, then both rows of the reverse.
template <typename F>
void each_coefficient(int side, F f) {
  // The position advances two words per value: 3 coefficients x 2 matrices x 2 rows x 2 words fill
  // words 0 to 23, right up to kParameters. For example, coefficient 1 of row 0 in the reverse
  // matrix lands at 8 + 4 = 12. Saving and restoring both walk this loop, so their order cannot
  // drift apart.
  int at = kMatrices;
  for (int c = 0; c < 3; ++c)
    for (int m : {side, side + 2})
      for (int r = 0; r < 2; ++r, at += 2) f(at, prjcmn.matrix[m][r][c]);
}

// A text through a word buffer of its length / 4 words.
void pack(const char* text, int32_t n, int32_t* save, int at) {
  // The 33 words hold 132 bytes, enough for the longest text packed, 128 bytes. A longer text
  // needs a larger buffer here and in unpack.
  int32_t words[33], bytes = 0;
  CHRSTR(Fstr(const_cast<char*>(text), n), n, words, bytes);
  std::memcpy(save + at, words, static_cast<size_t>(n));
}
void unpack(char* text, int32_t n, const int32_t* save, int at) {
  // Words beyond the copied text stay zero; even a 128-byte text leaves the last one so.
  int32_t words[33] = {};
  std::memcpy(words, save + at, static_cast<size_t>(n));
  STRCH(words, n, Fstr(text, n));
}

}  // namespace

// The area does not record which side it came from, so a save of side 1 can be restored into side
// 2.
void PRJSAV(const int32_t& side, ProjectionSaveArea save) {
  ProjectionCommon& c = prjcmn;
  // Any value but 2 selects the first side, whereas PRJSDY ignores values other than 1 and 2.
  const int s = side == 2 ? 1 : 0;
  each_coefficient(s, [&](int at, double& v) { put(save, at, v); });
  // Words 24 to 53 have room for 15 doubles, the last at 52; a larger kPrjParameters would run
  // into kDensify.
  for (int i = 0; i < kPrjParameters; ++i) put(save, kParameters + 2 * i, c.parameters[s][i]);
  put(save, kDensify, c.densify[s]);
  put(save, kGeneralize, c.generalize[s]);
  put(save, kUnitsFactor, c.units_factor[s]);
  put(save, kZunitsFactor, c.zunits_factor[s]);
  put(save, kXshift, c.xshift[s]);
  put(save, kYshift, c.yshift[s]);
  save[kProjection] = c.projection[s];
  save[kZone] = c.zone[s];
  save[kUnits] = c.units[s];
  save[kSpheroid] = c.spheroid[s];
  save[kDensifyFlag] = c.densify_flag[s];
  save[kGeneralizeFlag] = c.generalize_flag[s];
  save[kService] = c.service[s];
  save[kDatum] = c.datum[s];
  save[kZunits] = c.zunits[s];
  save[kQuadrant] = c.quadrant[s];
  pack(c.format[s], 80, save, kFormat);
  pack(c.zunits_name[s], 40, save, kZunitsName);
  // The side text takes 32 words, 106 to 137; the words after it are not written.
  pack(c.side_text[s], 128, save, kSideText);
}

void PRJRST(const int32_t& side, const ProjectionSaveArea save) {
  ProjectionCommon& c = prjcmn;
  const int s = side == 2 ? 1 : 0;
  // The lambda gets a reference to the matrix element, so the assignment writes straight into the
  // common.
  each_coefficient(s, [&](int at, double& v) { v = get(save, at); });
  for (int i = 0; i < kPrjParameters; ++i) c.parameters[s][i] = get(save, kParameters + 2 * i);
  c.densify[s] = get(save, kDensify);
  c.generalize[s] = get(save, kGeneralize);
  c.units_factor[s] = get(save, kUnitsFactor);
  c.zunits_factor[s] = get(save, kZunitsFactor);
  c.xshift[s] = get(save, kXshift);
  c.yshift[s] = get(save, kYshift);
  c.projection[s] = save[kProjection];
  c.zone[s] = save[kZone];
  c.units[s] = save[kUnits];
  c.spheroid[s] = save[kSpheroid];
  c.densify_flag[s] = save[kDensifyFlag];
  c.generalize_flag[s] = save[kGeneralizeFlag];
  c.service[s] = save[kService];
  c.datum[s] = save[kDatum];
  c.zunits[s] = save[kZunits];
  c.quadrant[s] = save[kQuadrant];
  unpack(c.format[s], 80, save, kFormat);
  unpack(c.zunits_name[s], 40, save, kZunitsName);
  unpack(c.side_text[s], 128, save, kSideText);
  const int32_t zero = 0;
  // This must follow the copying above: for side 1 or 2 it clears the service flag just restored
  // from the area.
  PRJSDY(side, zero);
}

void PRJSDY(const int32_t& side, const int32_t& value) {
  if (side == 1 || side == 2) prjcmn.service[side - 1] = value;
}

void PRJSC1(const int32_t& value) {
  const int32_t copy = value;
  PRJ_SET_CMD1(copy);
}

void PRJGC1(int32_t& value) {
  int32_t local = 0;
  PRJ_GET_CMD1(local);
  // The caller's variable is written only after the call returns.
  value = local;
}

// The 96-byte TIN header: its byte layout and the version word.
#include <cmath>
#include <cstring>

#include "mobase/swap.h"
#include "tinio/fileset.h"

// Converts the TIN header between its 96-byte record and the TinHeader struct, and the version
// between its integer form and the stored word. Packing and unpacking go field by field at fixed
// offsets, so the two routines must list the same offsets. The block defined here is the shared
// struct that opening and header writing pass their values through.
TinHeaderBlock tinhdr;

void TIN_HeaderInit() { tinhdr = TinHeaderBlock{}; }

namespace {

constexpr int32_t kOne = 1;

void put_i4(unsigned char* b, int at, int32_t v) {
  // The swap works on the by-value parameter, so the caller's number is untouched. memcpy is used
  // because a byte buffer need not be aligned for the type.
  SWI4NB(&v, kOne);
  std::memcpy(b + at, &v, 4);
}
void put_r4(unsigned char* b, int at, float v) {
  SWR4NB(&v, kOne);
  std::memcpy(b + at, &v, 4);
}
void put_d8(unsigned char* b, int at, double v) {
  SWD8NB(&v, kOne);
  std::memcpy(b + at, &v, 8);
}
int32_t get_i4(const unsigned char* b, int at) {
  int32_t v;
  std::memcpy(&v, b + at, 4);
  SWI4BN(&v, kOne);
  return v;
}
float get_r4(const unsigned char* b, int at) {
  float v;
  std::memcpy(&v, b + at, 4);
  SWR4BN(&v, kOne);
  return v;
}
double get_d8(const unsigned char* b, int at) {
  double v;
  std::memcpy(&v, b + at, 8);
  SWD8BN(&v, kOne);
  return v;
}

}  // namespace

void TIN_PackHeader(const TinHeader& h, unsigned char* b) {
  put_i4(b, 0, h.nodes);
  put_i4(b, 4, h.triangles);
  put_i4(b, 8, h.boundary_nodes);
  put_i4(b, 12, h.spare);
  put_i4(b, 16, h.build_triangles);
  put_i4(b, 20, h.build_nodes);
  put_i4(b, 24, h.hull_nodes);
  put_r4(b, 28, h.zmin);
  put_r4(b, 32, h.zmax);
  // The gap bytes are copied unswapped, so a record that is unpacked and packed again keeps them
  // as they were.
  std::memcpy(b + 36, h.gap36, 4);
  // The box takes bytes 40 to 71, which puts the tolerance at 72.
  for (int i = 0; i < 4; ++i) put_d8(b, 40 + 8 * i, h.box[i]);
  put_d8(b, 72, h.tolerance);
  put_d8(b, 80, h.value_b);
  // An integer or the bits of a real: both are one 4-byte word.
  put_i4(b, 88, h.version_word);
  std::memcpy(b + 92, h.gap92, 4);
}

void TIN_UnpackHeader(const unsigned char* b, TinHeader& h) {
  h.nodes = get_i4(b, 0);
  h.triangles = get_i4(b, 4);
  h.boundary_nodes = get_i4(b, 8);
  h.spare = get_i4(b, 12);
  h.build_triangles = get_i4(b, 16);
  h.build_nodes = get_i4(b, 20);
  h.hull_nodes = get_i4(b, 24);
  h.zmin = get_r4(b, 28);
  h.zmax = get_r4(b, 32);
  std::memcpy(h.gap36, b + 36, 4);
  for (int i = 0; i < 4; ++i) h.box[i] = get_d8(b, 40 + 8 * i);
  h.tolerance = get_d8(b, 72);
  h.value_b = get_d8(b, 80);
  h.version_word = get_i4(b, 88);
  std::memcpy(h.gap92, b + 92, 4);
}

int32_t TIN_VersionWord(int32_t version) {
  // Versions above 60199 are stored as integers, older ones as the bits of a real. For example,
  // 60102 splits into 6, 1 and 2 and is stored as 6.12.
  if (version > 60199) return version;
  const int32_t a = version / 10000, tenths = (version / 100) % 100, hundredths = version % 100;
  const float f = static_cast<float>(a + 0.1 * tenths + 0.01 * hundredths);
  int32_t word;
  std::memcpy(&word, &f, sizeof word);
  return word;
}

int32_t TIN_WordVersion(int32_t word) {
  // The bits of a real such as 6.1, read as an integer, exceed a billion, so they cannot be
  // mistaken for a version number.
  if (word >= kTinVersion60 && word <= kTinVersion70) return word;
  float f;
  std::memcpy(&f, &word, sizeof f);
  // Only a real that can be a version is decoded; any other would overflow the conversions.
  if (!std::isfinite(f) || f < 0 || f >= 100000) return -1;
  const double F = f;
  auto frac = [](double x) { return x - std::trunc(x); };
  // Factors slightly above 10 make up for reals stored just under their decimal value: 6.1 is held
  // as 6.0999999, and times 10 its tenths would truncate to 0. With 10.1 they give 1, and the
  // result is 60100.
  return static_cast<int32_t>(std::trunc(frac(F * 10.01) * 10.01)) +
         100 * static_cast<int32_t>(std::trunc(frac(F) * 10.1)) + 10000 * static_cast<int32_t>(std::trunc(F));
}

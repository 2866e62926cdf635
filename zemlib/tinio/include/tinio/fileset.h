// TIN engine: the TIN file set: the components and their name codes, the 96-byte header and
// its version word, and the operations that bring a TIN into memory and back.
//
// A TIN is a directory of component files (header, node coordinates, node heights, triangle
// nodes, triangle neighbours, hull list, mask), each named through the base library's naming
// service in the workspace's convention. Every integer and real on disk is big-endian; node
// heights are stored in the base library's height form (SWR4NG / SWR4GN).
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"
#include "tinio/context.h"
#include "tinio/options.h"

// ---- Components ---------------------------------------------------------------------------
enum class TinPart : int32_t { kHeader, kMask, kXY, kZ, kTriNodes, kTriEdges, kHull };
// The name code of a component: codes 75, 74, 51 .. 55 for TINs of 6.1 and later, 88, 87,
// 81 .. 85 for generation 6.0 (60000). Code 0 names the TIN directory itself.
int32_t TIN_PartCode(TinPart part, int32_t generation);
// The path of a component (or of the directory for code 0) of a TIN directory; "" when the
// name does not fit a path.
std::string TIN_PartPath(const std::string& tin, int32_t code);
// The TIN directory of a name as a user gives it: its full path with only the TIN's own name
// (the last component) lower-cased.
std::string TIN_DirPath(const char* name);

// ---- Header --------------------------------------------------------------------------------
inline constexpr int32_t kTinHeaderBytes = 96;
// Record 1 of the header file, native order. On disk (big-endian): 0 node count, 4 triangle
// count, 8 boundary node count, 12 spare count, 16 build triangle count, 20 build node count,
// 24 hull node count, 28 z minimum (real32), 32 z maximum (real32), 36 four bytes not written,
// 40 xmin, ymin, xmax, ymax (real64), 72 tolerance (real64), 80 header value B (real64),
// 88 version word, 92 four bytes not written.
struct TinHeader {
  int32_t nodes = 0, triangles = 0, boundary_nodes = 0, spare = 0, build_triangles = 0, build_nodes = 0,
          hull_nodes = 0;
  float zmin = 0, zmax = 0;
  uint8_t gap36[4] = {0, 0, 0, 0};
  double box[4] = {0, 0, 0, 0};
  double tolerance = 0;
  double value_b = 0;
  int32_t version_word = 0;  // the word as it stands: an integer or the bits of a real
  uint8_t gap92[4] = {0, 0, 0, 0};
};
// The process-wide header buffer that every open TIN shares: each use fills it from the
// context first, except the spare count, which keeps the last value read or written.
struct TinHeaderBlock {
  TinHeader header;
};
extern TinHeaderBlock tinhdr;
void TIN_HeaderInit();

// The 96 bytes of a header on disk, and back.
void TIN_PackHeader(const TinHeader& h, unsigned char* bytes);
void TIN_UnpackHeader(const unsigned char* bytes, TinHeader& h);
// The version word of a version: the integer above 60199, else the real a.bc (60000 is 6.0,
// 60100 is 6.1).
int32_t TIN_VersionWord(int32_t version);
// The version a word holds: the word as an integer unless it lies above 70001 or below 60000,
// else decoded from the word taken as a real. -1 when the real is no version at all (not
// finite, negative or too large).
int32_t TIN_WordVersion(int32_t word);

// ---- Operations ----------------------------------------------------------------------------
// Opens a TIN with an option list (tinio/options.h): the context, or none after a non-fatal
// message ("Can not initialize Tin Environment", "Cannot open Tin %1%", "Cannot open Tin MSK
// file", "Tin %1% doesn't exist."). A TIN whose records are damaged (node numbers, edge codes
// out of range or without their partner, hull words, triangles without area, counts beyond
// the component files) is refused with "Cannot open Tin %1%" and the component named in the
// cause. A TIN of version 60100 or older is brought up to date in memory only.
TinContext* TIN_OpenTin(const char* path, const TinOption* options, int32_t count);
// The generation of the context's TIN by its mode (70001, 60100 or 60000), or -1; stored in
// the context too. Modes 1 and 4 create the directory when it is absent.
int32_t TIN_CheckVersion(TinContext* tin);
// Saves the TIN (or, without one, makes sure the directory exists) under a path, in the
// components of the current generation. Only code 1 of the options is read (value 3: save
// mode 1, else 4). The whole set is written under a temporary name beside the directory and
// put in place at once, so that a failed save leaves what was there whole. 0 on success, -2
// when the directory cannot be made ("Unable to create directory %1% "), another negative
// status when a component cannot be written.
int32_t TIN_SaveTin(TinContext* tin, const char* path, const TinOption* options, int32_t count);
// Opens (for update) or creates the mask file of a TIN path in a generation: its record-file
// unit, or a negative value after "Cannot create Tin MSK file".
int32_t TIN_CreateMSK(const char* path, int32_t generation);
// Puts the context's values into the header channel (record 1): the status of the put.
int32_t TIN_WriteHeader(TinContext* tin);
// Closes the TIN: a TIN of modes 1, 3 and 4 writes what changed (at once, as a save does; a
// mask left all clear removes the mask file) and frees everything. Returns 1.
int32_t TIN_CloseTin(TinContext* tin);

// ---- Existence ----------------------------------------------------------------------------
// exists = 1 when the component file of the name code exists, else 0 (name blank-padded).
void TIFEXI(Fstr name, const int32_t& code, int32_t& exists);
// Non-zero when the name is a TIN (its header of code 75, else 88, exists): TINEXI for text.
int32_t TIN_Exists(const char* name);

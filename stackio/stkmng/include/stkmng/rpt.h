// The dataset descriptions of &DESCRIBE for images, grids, stacks and TINs: one block per
// kind, kept for the life of the process and overwritten by the next description of its kind;
// the describers that fill them (and, with the print flag, write a description through the
// report-line writer); the getters by code that the reserved variables IMG$, GRD$ (and LAT$),
// STK$ and TIN$ read; the stack description service.
//
// Describer statuses: 0 described; -1 not described; 1 the printed description ended early on
// a failed line write (the block is filled and usable).
#pragma once
#include <cstdint>

#include "base/fstr.h"

// The blocks. Text 1 is the dataset's file name without its directory, text 2 its full path.
constexpr int32_t kRptText = 128;
struct RptImageBlock {
  int32_t made = 0;
  int32_t ints[4] = {};     // depth, columns, rows, bands
  double dbls[10] = {};     // zmin, zmax, mean, stdv, xmin, ymin, xmax, ymax, dx, dy
  Ftext<kRptText> texts[7];  // name, path, format, kind word, compressed, colour map, rotated
};
struct RptGridBlock {
  int32_t made = 0;
  int32_t ints[5] = {};  // columns, rows, classes, type, attribute bytes
  double dbls[10] = {};  // dx, dy, xmin, ymin, xmax, ymax, zmin, zmax, mean, stdv
  Ftext<kRptText> texts[2];
};
struct RptStackBlock {
  int32_t made = 0;
  int32_t ints[5] = {};  // columns, rows, layers, type, attribute bytes
  double dbls[6] = {};   // dx, dy, xmin, ymin, xmax, ymax
  Ftext<kRptText> texts[2];
};
struct RptTinBlock {
  int32_t made = 0;
  int32_t ints[2] = {};  // nodes, triangles
  float reals[2] = {};   // zmin, zmax
  double dbls[4] = {};   // xmin, ymin, xmax, ymax
  Ftext<kRptText> texts[2];
};
RptImageBlock& rpt_image();
RptGridBlock& rpt_grid();
RptStackBlock& rpt_stack();
RptTinBlock& rpt_tin();

// Describers: the dataset name, the print flag (1 print), the status.
void RPTIMG(Fstr name, const int32_t& print, int32_t& status);
void RPTGRD(Fstr name, const int32_t& print, int32_t& status);
void RPTSTK(Fstr name, const int32_t& print, int32_t& status);
void RPTTIN(Fstr name, const int32_t& print, int32_t& status);

// Getters by code (the reserved variables' numbers). A code outside the kind's range ends the
// command with the fatal "Invalid CODE (<getter>)". The text getters copy the 128-character
// value into the caller's field, cut or padded with blanks.
void RPIINT(const int32_t& code, int32_t& value);
void RPIDBL(const int32_t& code, double& value);
void RPICHR(const int32_t& code, Fstr value);
void RTIINT(const int32_t& code, int32_t& value);
void RTIRL(const int32_t& code, float& value);
void RTIDBL(const int32_t& code, double& value);
void RTICHR(const int32_t& code, Fstr value);
void RPKINT(const int32_t& code, int32_t& value);
void RPKDBL(const int32_t& code, double& value);
void RPKCHR(const int32_t& code, Fstr value);
void RPGINT(const int32_t& code, int32_t& value);
void RPGDBL(const int32_t& code, double& value);
void RPGCHR(const int32_t& code, Fstr value);
// Made-flags: 1 once a description of the kind has completed.
int32_t RPIVLD();
int32_t RTIVLD();
int32_t RPKVLD();
int32_t RPGVLD();

// The stack description: the name (blank-padded), type (1 integer, 2 floating point), cell
// size (dx, dy), size (rows, columns), box (xmin, ymin, xmax, ymax), layer count and the INDEX
// table's record length. StakDescribe returns 0 or -1 (after "Stack %1% not found" or "The
// layers in the stack %1% have no common area."); STKDSD is its by-reference front.
int32_t StakDescribe(const char* name, int32_t* type, double cell[2], int32_t size[2], double box[4],
                     int32_t* layers, int32_t* bytes);
void STKDSD(Fstr name, int32_t& type, double cell[2], int32_t size[2], double box[4], int32_t& layers,
            int32_t& bytes, int32_t& status);
// Writes the eight-line printed stack description: status 0, or 1 on a failed line write.
void PRTSTK(Fstr name, const int32_t& type, const double cell[2], const int32_t size[2], const double box[4],
            const int32_t& layers, const int32_t& bytes, int32_t& status);

// The TIN services the TIN describer reaches: the loaded-TIN table (TININI, LDTOPN, LDTCLS)
// and the properties of the current TIN (TinGetProperty: 6 the box as four doubles, 9 and 10
// the z range and 12 the version as single reals, 13 triangles and 14 nodes as integers).
// The TIN library fills them; until then a TIN cannot be loaded (status -1).
struct TinServices {
  void (*init)();
  void (*open)(Fstr name, const int32_t& mode, int32_t& status);
  void (*property)(const int32_t& code, void* value);
  void (*close)(int32_t& status);
};
TinServices& tin_services();

// segsys: segment files of a coverage: one geometry file per segment kind, one shared
// attribute file, reached through handles 701 .. 710.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// A segment in memory, 17 words: 1-8 attributes, 9-16 the doubles x1, y1, x2, y2 (from point,
// to point), 17 the number of its attribute record (0 = not written yet). The geometry layout
// (9 words) is the four doubles and the attribute record number; a single-precision geometry
// record (5 words) holds the four coordinates as singles and the attribute record number.
constexpr int32_t kSegWords = 17;
constexpr int32_t kSegAttrWords = 8;
constexpr int32_t kSegGeomWords = 9;
constexpr int32_t kSegSingleWords = 5;

// Member codes of the files inside a coverage.
constexpr int32_t kSegCode1 = 24;  // segment kind 1
constexpr int32_t kSegCode2 = 23;  // segment kind 2
constexpr int32_t kSegCode3 = 57;  // segment kind 3
constexpr int32_t kSegAttrCode = 41;

constexpr int32_t kSegFirstHandle = 701;
constexpr int32_t kSegHandles = 10;
constexpr int32_t kSgtEntries = 10;

struct SegHandleBlock {
  struct Handle {
    int32_t unit = -1;  // geometry file unit, -1 = free
    int32_t sgt = -1;   // attribute-file entry, -1 = none
    int32_t dbl = 0;    // 1 double precision
    int32_t cursor = 0; // last record read sequentially
  } h[kSegHandles];
};
extern SegHandleBlock seghdl;

// SGTENV: the attribute files in use, one per coverage, shared by its segment files.
struct SgtEnvBlock {
  struct Entry {
    int32_t count = 0;  // open count, 0 = free
    int32_t unit = 0;
    int32_t readonly = 0;
    char cover[128];
  } e[kSgtEntries];
};
extern SgtEnvBlock sgtenv;

// The path of a segment member file of a coverage (256 characters). Status 0 or -1.
void SEGNAM(Fstr cover, const int32_t& code, Fstr path, int32_t& status);

void SEGCRE(int32_t& h, Fstr cover, const int32_t& access, const int32_t& kind, int32_t& status);
void SEGOPN(int32_t& h, Fstr cover, const int32_t& kind, const int32_t& access, int32_t& status);
void SEGCLS(const int32_t& h);
void SEGDEL(Fstr cover, const int32_t& kind, int32_t& status);
void SEGDLR(const int32_t& h, const int32_t& recno, int32_t& status);
void SEGRD(const int32_t& h, int32_t& recno, int32_t* buf, int32_t& status);
void SEGRD1(const int32_t& h, int32_t& recno, int32_t* buf, int32_t& status);
void SEGRDG(const int32_t& h, int32_t& recno, int32_t* buf, int32_t& status);
void SEGRDT(const int32_t& h, const int32_t& recno, int32_t* buf, int32_t& status);
void SEGRGR(const int32_t& h, const int32_t& recno, int32_t* buf, int32_t& status);
void SEGREC(const int32_t& h, int32_t& n);
void SEGREW(const int32_t& h);
// Writes record recno (0: appends and gives the new number back).
void SEGWT(const int32_t& h, int32_t& recno, int32_t* buf);
void SEGWT1(const int32_t& h, int32_t& recno, const int32_t* buf);
void SEGWTG(const int32_t& h, int32_t& recno, const int32_t* buf);
void SEGWTT(const int32_t& h, int32_t& recno, const int32_t* buf);
// 1 when a record's from point equals its to point (a deleted record), else 0.
int32_t QSEGDR(const int32_t* buf, const int32_t& precision);
void SGTCRE(int32_t& unit, Fstr cover, const int32_t& access, int32_t& status);
void SGTOPN(int32_t& unit, Fstr cover, const int32_t& access, int32_t& status);
void SGTCLS(const int32_t& unit);

// srtarc: the builder's input from coverages: arcs cut into segments sorted in sweep order
// into segment files, and the re-sort of overlay segments.
#pragma once
#include <cstdint>
#include <vector>

#include "base/fstr.h"

// State of the sort call-backs, which take no context.
struct ArcSortBlock {
  int32_t arc_unit = 0;      // ARC file being read
  int32_t seg = 0;           // segment file being written (or read by RDOVR)
  int32_t in = 0;            // segment file read by RDOVR
  int32_t maxpnt = 0;        // capacity of the arc buffer in vertices
  double tolerance = 0;
  int32_t mode = 1;          // 2: arcs of the input coverage, their polygons cleared
  int32_t have_arc = 0;      // an arc is in hand
  int32_t npts = 0;          // its vertex count after weeding
  std::vector<double> xy;    // its vertices
  int32_t piece = 0;         // next piece, 1 .. npts - 1
  int32_t first_piece = 0, last_piece = 0;  // its first and last piece of non-zero length
  int32_t shared[2] = {0, 0};  // shared attribute records of the arc's middle pieces (as is, turned)
  int32_t dbl = 1;           // 9-word records (double) or 5-word (single)
};
extern ArcSortBlock srtblk;

void SRTARC(Fstr source, Fstr output, int32_t& h, const int32_t& work_size, const int32_t& maxpnt,
            const int32_t& arg, int32_t& status);
void SRTINI(const double& tolerance, const int32_t& mode);
// Read call-backs: one segment per call in the geometry layout (9 words) or single (5 words).
void ARCSEG(int32_t* rec, int32_t& end);
void ARCSG1(int32_t* rec, int32_t& end);
// Drops interior vertices within the tolerance of the last kept one; n becomes the new count.
void ARCWED(int32_t& n, const int32_t& unused, double* xy, const double& tolerance);
// Sweep order of two records by their first points (-1 a first, 1 b first, 0 equal).
int32_t CMPSEG(const int32_t* a, const int32_t* b);
int32_t CMPSG1(const int32_t* a, const int32_t* b);
void WRSEG(const int32_t* rec);
void WRSEG1(const int32_t* rec);
void SRTOVR(Fstr cover, int32_t& h, const int32_t& work_size, const int32_t& arg, int32_t& status);
void RDOVR(int32_t* rec, int32_t& end);
void RDOVR1(int32_t* rec, int32_t& end);

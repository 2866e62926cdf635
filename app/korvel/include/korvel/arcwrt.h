// arcwrt: the finished arcs of the topology builder written to the coverage, and the order of
// the active segments with its report of crossing lines.
#pragma once
#include <cstdint>

// KOMTRE's switches.
struct KomtreBlock {
  int32_t report = 1;   // report crossings
  int32_t quiet = 0;    // set the crossing flag instead of the advice at the error level
  int32_t crossed = 0;  // a crossing was found while quiet
};
extern KomtreBlock komblk;

// Most points an arc may hold.
constexpr int32_t kArcMaxPoints = 500;

// Writes the arc of the arc-table record to the ARC file, its ancestry and its AAT record, and
// gives its record and points back to the builder's tables. left and right are the polygon
// words (-1, the builder's unknown polygon, is written as 0); a negative sequence writes the
// arc reversed.
void ARCWRT(const int32_t& arc, const int32_t& left, const int32_t& right, const int32_t& side,
            const int32_t& sequence);
// The writer's thread, when KORVEL has three threads or more: the builder then hands it, in
// its own order, the active-segment tree's changes, the ancestor lists' and the finished arcs
// (ARCWRT takes each arc's points from the builder's tables); the thread does each as the
// builder would have, crossings checked by KOMTRE, and writes the arcs. arc_writer_sync waits
// until it has done everything handed to it and issues what it found (a crossing ends the
// command, as do its failures); the builder calls it before any message of its own.
// arc_writer_finish does so at the end of the sweep and ends the thread; arc_writer_stop ends it
// at once (the command is ending).
void arc_writer_start();
void arc_writer_sync();
void arc_writer_finish();
void arc_writer_stop();
// Order of two active segments across the scan line: -1, +1, or 0 for the same entry or two
// segments that cross (reported).
int32_t KOMTRE(const int32_t& a, const int32_t& b);
void KOMRST();
void KOMQUI();
void KOMSTA(int32_t& flag);
// Length of a polyline of n points held as (x, y) pairs.
double ARCLEN(const double* xy, int32_t n);

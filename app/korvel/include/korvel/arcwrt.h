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
// The writer's thread, when KORVEL has three threads or more: ARCWRT then takes each arc from
// the builder's tables and hands it to the thread, which writes the arcs in the order handed.
// arc_writer_finish waits until every arc is written (a failure to write one ends the
// command), arc_writer_stop ends the thread at once (the command is ending).
void arc_writer_start();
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

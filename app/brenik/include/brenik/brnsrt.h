// ETAK record sort: the reader, the comparison and the writer that the external sort calls,
// and the state they share (the sort calls back without context).
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "brenik/etak.h"

// The three names of a code table, kept to erase it, and whether its QIRO directory was there
// before this run (defining the table makes it).
struct BrnTableName {
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> table;
  bool dir_existed = true;
};

struct BrnBlock {
  EtakLayout layout;
  int32_t unit = 0;           // the ETAK file
  // Counters: ETAK records read (the header included), arcs, ACODE rows, landmark points.
  int32_t nread = 0;
  int32_t narcs = 0;
  int32_t nacode = 0;
  int32_t nland = 0;
  // The arc under construction: started by a D record of the key, with its points.
  bool building = false;
  char key[8];
  int32_t npts = 0;
  double xy[2 * kEtakMaxPoints];
  // Outputs: the ACODE and PCODE tables (handles, 0 when closed) and the two coverages.
  int32_t acode = 0;
  int32_t pcode = 0;
  BrnTableName acode_name;
  BrnTableName pcode_name;
  char cover[128];
  char lmcover[128];
  double magnitude = 0;       // the largest magnitude of the coordinates read
  bool precise = false;       // the precision of the coverages is decided
  bool landmarks = false;     // landmark points are produced
  bool lm_created = false;    // the landmark coverage was created at the first landmark
  bool line_done = false;     // the line coverage was completed at the first landmark
  // How the run went: the reader delivered its closing record; an input or output failure
  // (nothing may be left behind); a landmark coverage that could not be made.
  bool closed = false;
  bool failed = false;
  bool lm_failed = false;
  BrnBlock();
};
extern BrnBlock brncmn;

// Back to the initial state (counters zero, no arc, no outputs).
void brn_reset();
// The landmark coverage cannot be made (`why`: "exists already", ...): a warning, and only
// the landmarks stop; the line coverage stands.
void brn_no_landmarks(Fstr landmark, const char* why);

// Reads the next ETAK line into a sort record tagged with its sequence number, skipping
// records that are not sorted (unknown types with a warning, landmarks when none are
// produced). After the last line, or at the first line that cannot be read or is malformed
// (reported, the run then fails), delivers the closing record once; then sets end.
void BRNRDE(const int32_t& unit, int32_t* rec, int32_t& end);
// Sort order: landmarks last, in file order; the closing record after every other record;
// then by key, by type (D, S, A) and by sequence. -1, 0 or 1.
int32_t BRNCMP(const int32_t* a, const int32_t* b);
// Consumes one sorted record: arcs and ACODE rows, landmark points and PCODE rows.
void BRNWRT(const int32_t& unit, const int32_t* rec);

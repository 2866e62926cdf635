// mogridio: the arc attribute table (AAT) of a coverage built from a grid.
//
//   GAATCRE(h, cover, kind, item, status);      create the AAT's data
//   GAATWRT(h, record, recno);   ...            one record per arc, recno 1, 2, ...
//   GAATCLS(h, status);
//   GAATDEF(cover, kind, status);               define the table over the records
//
// Kinds: 1 no value item; 2 an integer value item; 3 a float value item (named by `item`).
// Items of the table, in this order: FNODE#, TNODE#, LPOLY#, RPOLY# (4-byte integers), LENGTH
// (a double, or a single-precision real in a single-precision coverage), the coverage's number
// item "<COVER>#" and identifier item "<COVER>-ID" (4-byte integers), then, for kinds 2 and 3,
// the value item (a 4-byte integer, or a single-precision real: the record's value converted).
// The table is a QIRO table of the coverage's workspace (mofeat), named after the coverage.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// One AAT record as the arc writer hands it over.
struct GaatRecord {
  int32_t fnode = 0;    // FNODE#
  int32_t tnode = 0;    // TNODE#
  int32_t lpoly = 0;    // LPOLY#
  int32_t rpoly = 0;    // RPOLY#
  double length = 0.0;  // LENGTH
  int32_t number = 0;   // <COVER>#: the arc's record number
  int32_t user_id = 0;  // <COVER>-ID
  int32_t value = 0;    // the value item (kinds 2 and 3)
};

// Fixed-field side. cover: the coverage name; item: the value item name (42 characters, all
// blanks with kind 1). Status 0, or negative: -1 bad kind or name, -2 the coverage does not
// exist, -3 the data could not be created.
MO_EXPORT void GAATCRE(int32_t& handle, Fstr cover, const int32_t& kind, Fstr item,
                       int32_t& status);
// Writes the record as record recno (1, 2, ... in any order). A failure is reported by GAATCLS.
MO_EXPORT void GAATWRT(const int32_t& handle, const GaatRecord& record, const int32_t& recno);
// Closes the data. Status 0, or -1 bad handle, -2 a write failed.
MO_EXPORT void GAATCLS(const int32_t& handle, int32_t& status);
// Defines the AAT over the data closed by GAATCLS. Status 0, or negative when the table
// cannot be defined (no closed data for the coverage, or the feature library refused it).
MO_EXPORT void GAATDEF(Fstr cover, const int32_t& kind, int32_t& status);

// PAT routines: the raw data file of a point coverage's attribute table, written record by
// record, and the table defined over it afterwards.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// PAT kinds: no value item, an integer value item, a floating value item.
constexpr int32_t kPatPlain = 1, kPatInteger = 2, kPatFloat = 3;

// One PAT record: AREA, PERIMETER, the number item, the identifier item and, for kinds 2 and
// 3, the value (the integer, or the bits of the single).
struct PatRecord {
  double area = 0;
  double perimeter = 0;
  int32_t number = 0;
  int32_t id = 0;
  int32_t value = 0;
};
// Record length in bytes of each kind (0 for another kind).
int32_t pat_reclen(int32_t ktype);

// Process-wide state of the PAT routines: the kind and the value item's name.
struct PatBlock {
  int32_t ktype = 0;
  char item[16];  // blank when there is no value item
  PatBlock();
};
extern PatBlock patcmn;

// Whether an item argument names a value item: not blank, not exactly "NULL" or "#".
bool pat_item_wanted(Fstr item);

// Creates the PAT data file of the coverage for the kind and takes the value item's name (its
// first 16 characters). A kind outside 1 .. 3 is fatal; a file that cannot be created gives a
// warning and status -1.
void PATCRE(int32_t& unit, Fstr cover, const int32_t& ktype, Fstr item, int32_t& status);
// Writes the record as record n, in the file's byte order; a failure is fatal.
void PATWRT(const int32_t& unit, const PatRecord& rec, const int32_t& recno);
// Completes the data file. Status 0, or negative when it could not be written.
void PATCLS(const int32_t& unit, int32_t& status);
// Defines the coverage's PAT with AREA, PERIMETER, the number and identifier items and, for
// kinds 2 and 3, the value item, then attaches the data file. Status 0; -1 the table cannot
// be defined; -2 a standard item, -3 an integer value item, -4 a floating value item cannot
// be added; -5 the data file cannot be attached.
void PATDEF(Fstr cover, const int32_t& ktype, int32_t& status);
// Adds `count` items: names (`width` characters each, one after the other), definition codes
// (1 integer, 2 single, 3 double) and the three definitions (11 words each). Status 0, or
// -1, -2, -3 by the code of the item that failed (after a warning); another code is fatal.
void PATADD(const int32_t& handle, const char* names, const int32_t& width, const int32_t* codes,
            const int32_t* idef, const int32_t* sdef, const int32_t* ddef, const int32_t& count,
            int32_t& status);
// Opens the coverage's PAT for reading; a failure gives a warning and status -1.
void PATOPN(Fstr cover, int32_t& handle, int32_t& status);
// Reads record n of an open PAT of one of the three kinds. Status 0, or as INFGET.
void PATGET(const int32_t& handle, const int32_t& recno, PatRecord& rec, int32_t& status);

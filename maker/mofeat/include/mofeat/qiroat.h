// mofeat: QIRO tables as the macro functions reach them: a table by its full name, a dataset's
// attribute table by class code, the item lookup switch, item ordinals and index file names,
// and the walk through the records of a QIRO directory.
//
// Status words as qiro.h: 0; -1 missing or a bad handle; -2 refused.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

namespace mofeat {
// QIROAT table codes beyond the feature classes.
constexpr int32_t kTabStack = 102;  // a stack's INDEX table
constexpr int32_t kTabVat = 103;    // a grid's value attribute table
constexpr int32_t kDirRecord = 380;  // bytes of a QIRO directory record
}  // namespace mofeat

// Opens the table "<workspace>/<table>" ("<table>" alone: the current directory's workspace)
// for reading (mode 1; any other mode is refused): handle, record count and record length.
MO_EXPORT void QIROPN(Fstr name, const int32_t& mode, int32_t& handle, int32_t& nrec, int32_t& reclen,
                      int32_t& status);
// Opens the attribute table of a dataset for reading (mode 1): a coverage's feature class by
// its code (1 points and 3 polygons "<cover>.pat", 2 arcs ".aat", 4 nodes ".nat", 5 tics
// ".tic", 6 annotation ".tat<subclass>", 7 sections ".sec<subclass>", 8 routes
// ".rat<subclass>", 11 regions ".pat<subclass>"), a grid's value attribute table
// (kTabVat, "<grid>.vat") or a stack's INDEX table (kTabStack, "<stack>.index"), all in the
// QIRO directory of the dataset's workspace. Status as VIVIRU; -2 another code or mode.
MO_EXPORT void QIROAT(int32_t& handle, Fstr dataset, const int32_t& code, Fstr subclass, const int32_t& mode,
                      int32_t& status);
// The extended item lookup of INFEX2 (relates, "relate//item"): 1 on, 0 off. No relates are
// defined, so the switch is only remembered; QIROXT gives its state.
MO_EXPORT void INFXTD(const int32_t& on);
MO_EXPORT int32_t QIROXT();
// The ordinal (from 1) of an item of an open table; 0 when there is no such item.
MO_EXPORT void INFORD(const int32_t& handle, Fstr item, int32_t& ordinal);
// The name of the index file of item `ordinal` of an open table: the table's file path with
// ".i" and the ordinal ("zem0003.dat.i2"). Status 0; -1 a bad handle or ordinal; -2 no room.
MO_EXPORT void INFCNM(const int32_t& handle, const int32_t& ordinal, Fstr name, int32_t& status);
// The QIRO directory of a workspace for a user (the user is taken as the directory word;
// "ZEM"): "<workspace>/qiro".
MO_EXPORT void INFBD0(Fstr workspace, Fstr user, Fstr dir);
// Opens a QIRO directory for a walk through its records (mode 1): handle (from 1). Status 0;
// -1 no directory file or no free handle; -2 another mode; -4 a corrupt directory file.
MO_EXPORT void QIROD0(Fstr dir, const int32_t& mode, int32_t& handle, int32_t& status);
// Record n (from 1) of an open directory walk, 380 bytes: bytes 1-32 the table name (lower
// case), 41-48 the owner word, and a 16-bit big-endian word at bytes 63-64 whose value 1 marks
// a deleted record (IRDDEL reads it). Status 0; -1 a bad handle; -2 past the last record.
MO_EXPORT void IRDDIR(const int32_t& handle, const int32_t& n, char* record, int32_t& status);
MO_EXPORT int32_t IRDDEL(const char* record);
MO_EXPORT void ICLOSE(const int32_t& handle);

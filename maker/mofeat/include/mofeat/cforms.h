// mofeat: NUL-terminated forms of the coverage, arc, label and attribute-table calls, for the
// callers on that side (the tiling schemes). Each is the fixed-field call of the same name in
// upper case (cover.h, arc.h, label.h, box.h, qiro.h) with the same statuses; a unit or handle
// comes back as the result (> 0), or the call's negative status.
#pragma once
#include <cstdint>

#include "mobase/export.h"

// ---- Coverages ----------------------------------------------------------------------------
MO_EXPORT int32_t ccreatC(const char* cover);
MO_EXPORT int32_t cdeletC(const char* cover);
MO_EXPORT int32_t boxsetC(const char* cover, const double* box);

// ---- Arcs and label points ------------------------------------------------------------------
MO_EXPORT int32_t arccreC(const char* cover, int32_t mode, int32_t kind);
// Appends an arc: its user id, from- and to-node, left and right polygon and n vertices (x, y
// pairs). The arc's record number (> 0), or the negative status of ARCWT.
MO_EXPORT int32_t arcwtC(int32_t unit, int32_t id, int32_t from, int32_t to, int32_t left, int32_t right,
                         int32_t n, const double* xy);
MO_EXPORT void arcclsC(int32_t unit);
MO_EXPORT int32_t labopnC(const char* cover, int32_t access, int32_t kind);
MO_EXPORT int32_t labcreC(const char* cover, int32_t mode, int32_t kind);
// The next label record (2 integer words, 4 doubles): 0, -1 at the end, or LABRD's status.
MO_EXPORT int32_t labrdC(int32_t unit, int32_t* ipart, double* rpart);
MO_EXPORT int32_t labwtC(int32_t unit, const int32_t* ipart, const double* rpart);
MO_EXPORT void labclsC(int32_t unit);

// ---- Attribute tables -----------------------------------------------------------------------
// Defines the feature attribute table of a coverage: class 1 (polygons) or 3 (label points)
// give its ".pat" with the standard items AREA and PERIMETER (binary doubles) and the number
// and identifier items "<COVER>#" and "<COVER>-ID" (binary integers), open for writing. The
// template and the flag are taken as the callers pass them (blank and 0). The handle, or -2
// for another class, or INFDEF's status.
MO_EXPORT int32_t infcatC(const char* cover, int32_t fclass, const char* tmpl, int32_t flag);
// Adds an item of type (mofeat::kItemChar ...), storage width, output width and decimals after
// the last one: INFADI's status.
MO_EXPORT int32_t infadiC(int32_t handle, const char* item, int32_t type, int32_t width, int32_t output,
                          int32_t decimals);
// Opens the feature attribute table of a coverage's class (as infcatC names it): access 1 read,
// 2 update. The handle, or VIVIRU's status.
MO_EXPORT int32_t infoatC(const char* cover, int32_t fclass, int32_t access);
// An item's description (mofeat::kItemDesc words): 1 found, 0 not.
MO_EXPORT int32_t infexiC(int32_t handle, const char* item, int32_t* desc);
// Pseudo items of an open table: "$hidden" is index 5001 (0 for any other name, or a bad
// handle); infpivC gives the value of pseudo item n (the index less 5000): for "$hidden" the
// count of the table's hidden records, 0 in tables of this library. 0, or -1 for a bad handle
// or item.
MO_EXPORT int32_t infpieC(int32_t handle, const char* name);
MO_EXPORT int32_t infpivC(int32_t handle, int32_t n, double* value);
// Fills a record buffer (the table's record length) with an empty record: blanks in text
// items, zeros in binary ones. 0, or -1 for a bad handle.
MO_EXPORT int32_t infibfC(int32_t handle, int32_t* rec);
// Stores a value into the item `desc` describes (as INFEXI gives it) of a record: the text for
// character and date items (cut or blank-padded to the width), the number for numeric ones
// (text-stored numbers right-justified, "*" filling an item too narrow). 0, or -1 for a bad
// description, -2 a number a binary item cannot hold.
MO_EXPORT int32_t infencC(int32_t* rec, const int32_t* desc, double value, const char* text);
MO_EXPORT int32_t infputC(int32_t handle, int32_t recno, const int32_t* rec);
MO_EXPORT void infclsC(int32_t handle);

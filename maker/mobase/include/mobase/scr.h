// mobase: scratch units of binary word records, scratch names.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// A scratch unit on a new file created exclusively with an unguessable name, mode 0600, in
// TMP (or /tmp). The file is removed when the unit is given back (and at process end).
MO_EXPORT void SCRGET(int32_t& unit, int32_t& status);
MO_EXPORT void SCRGIV(const int32_t& unit);
// Append one record of n words / read the next record of n words (end 1 at the end of the
// file or on a short record, -1 when records written to the unit could not be stored or the
// file cannot be read, a bad unit or count; nothing is then consumed) / rewind to the first
// record. Writes are buffered; a read or a rewind first flushes them, and a write that fails
// there fails every later read of the unit.
MO_EXPORT void BWRITE(const int32_t& unit, const int32_t& n, const int32_t* words, int32_t& status);
MO_EXPORT void BREAD(const int32_t& unit, const int32_t& n, int32_t* words, int32_t& end);
MO_EXPORT void BREWND(const int32_t& unit);
// A new scratch file name (256 characters): the file is created empty, exclusively, mode 0600.
// The name stays registered for an immediate end (BASE_TempAdd, mobase/intr.h): whoever
// removes the file gives the registration back with BASE_TempDrop.
MO_EXPORT void SCRNAM(Fstr name, int32_t& status);

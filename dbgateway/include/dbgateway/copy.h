// The table copy's statements and its encoder of values into the insert batch.
#pragma once
#include <cstdint>
#include <string>

#include "dbgateway/area.h"

// An item name as a column name: every character below 128 that is not a letter, a digit,
// "$", "#", "@" or "_" becomes "_" (AREA-CODE: AREA_CODE).
std::string tbx_copy_name(const std::string& item);
// The copy's statements as built so far: 0 the create text, 1 the insert text.
std::string tbx_copy_statement(int which);
// Encodes one value (8 bytes at `value`, or the text) of a QIRO item (a DbmsItem; null: a
// character item) into column `column` (from 1) of the row being collected.
CsaReply Iencode(int32_t cursor, int32_t column, const int32_t* item, const void* value, const char* text);
// The same with a null indicator of its own: with a negative type and an indicator, the
// indicator is the row's.
CsaReply Iencode_SQL(int32_t cursor, int32_t column, const int32_t* item, const void* value, const char* text,
                     int32_t type, const int16_t* indicator);

// Relate access: the QIRO item of a relate column, the where clause of a range, and the
// relate records' reset.
#pragma once
#include <cstdint>
#include <string>

#include "dbgateway/area.h"

// The QIRO item of a column as relates describe it (item[0] is the column given): false for a
// type without one.
bool tbx_relate_item(const csa::ColumnInfo& c, int32_t column, int32_t* item);
// The where clause of a range open of a relate cursor (" where ...", or empty): the cursor's
// own where clause, else the key between the bounds (numbers written in full with a margin of
// 1). `refused` for a numeric bound that is not finite.
std::string tbx_range_where(int32_t cursor, double high, double low, const std::string& high_text,
                            const std::string& low_text, int32_t action, bool& refused);
// Every relate record, cache and key table closed.
void tbx_relates_reset();

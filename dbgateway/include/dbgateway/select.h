// Columns of a result as QIRO items, and the values of the current row as the feature library
// takes them.
#pragma once
#include <cstdint>
#include <string>

#include "dbgateway/area.h"
#include "dbgateway/client.h"

// The QIRO item of a column as select cursors describe it (item[0] is the column given):
// false for a type without one (11).
bool tbx_select_item(const csa::ColumnInfo& c, int32_t column, DbmsItem& item);
// The value of column j (0-based) of a cursor's current row: numbers for the date and number
// types, text for the text types (NULL: 0 and empty). An ISO date read into a date item (QIRO
// type 1) gives its date number. False (after the information "Unknown data type") for a type
// without values.
bool tbx_column_value(int32_t cursor, int32_t column, int32_t qiro_type, double& number, std::string& text);

// mofeat: the expression engine of QIRO tables and of the macro language's conditions and
// [CALC]. Its language is written down in docs/formats.md ("The expression language").
//
// An expression is translated once into a handle (1 .. kExprHandles) and then evaluated as
// often as needed, against a record of its table when it names items. Translation and
// evaluation take no memory from the heap and touch no file: the handles are kept in the
// engine's own fixed store.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

namespace mofeat {
constexpr int32_t kExprHandles = 32;
// Types of a translated expression.
constexpr int32_t kExprNumeric = 1;
constexpr int32_t kExprLogical = 2;
constexpr int32_t kExprCharacter = 3;
// The table code of conditions and [CALC]: no table, and a word that is no number, no
// operator and no truth value is a text as written (%cov% = roads compares two texts).
constexpr int32_t kExprBareWords = -2;
}  // namespace mofeat

// Translates the expression text (the field up to its last non-blank). `table` is an open
// QIRO table whose item names the expression may use, -1 (0 too) for none, or kExprBareWords
// for none with words taken as texts. Gives the
// handle and the type: 1 numeric, 2 logical, 3 character. Status 0; -1 the text is no
// expression of the language (a non-fatal message says why, unless INFGAG silenced the
// engine); -2 no free handle, or a table handle that is not open.
MO_EXPORT void INFTRN(const int32_t& table, Fstr text, int32_t& handle, int32_t& type, int32_t& status);
// Evaluates a translation to a 64-bit value (a logical one gives 1 true, 0 false). An
// expression that names items is evaluated on `record`, a record of its table as INFGET reads
// it; for one that names none the record may be null. Status 0; -1 the evaluation failed
// (a division by zero, a result too large, an item value that does not decode: a non-fatal
// message unless silenced); -2 a bad handle, a character expression, or no record.
MO_EXPORT void INFEVL(const int32_t& handle, const int32_t* record, double& value, int32_t& status);
// Releases a translation; a handle that is not in use is passed over.
MO_EXPORT void INFCLE(const int32_t& handle);
// 1 silences the engine's messages (a caller that reports for itself), 0 lets them out again.
MO_EXPORT void INFGAG(const int32_t& gag);

// The numbered messages of the form reader.
#include "mobase/mes.h"
#include "qex/fmmenu.h"

namespace qex {

namespace {

// Turns the form reader's error codes into message texts and issues them. Code 9000 + n stands for
// entry n, so the position in the table is the number: a text inserted in the middle would shift
// the codes after it. FMRERR sends an entry to the message system, while form_message only hands
// the raw text back. The marks %1% and %2% stand for values queued before the call, so a reworded
// text must keep them in step with its callers. Both functions repeat the table's last index, 57,
// and must change with its size; an entry left out of the list would be a null pointer.
constexpr const char* kMessages[58] = {
    "Error reading menu file (line %1%)",
    "Field %1% has been defined before being referenced (line %2%)",
    "Missing field type (line %1%)",
    "Extra characters on DISPLAY field (line %1%)",
    "Extra characters on INPUT field (line %1%)",
    "Invalid field width (line %1%)",
    "End of line encountered (line %1%)",
    "Invalid input field type (line %1%)",
    "SCROLL is not valid for this input field type (line %1%)",
    "Attempt to redefine a field (line %1%)",
    "Invalid size (line %1%)",
    "Invalid field type %1% (line %2%)",
    "Empty menu file",
    "Field %1% has not been defined",
    "Invalid field reference (line %1%)",
    "Limit of %1% fields exceeded (line %2%)",
    "Limit of %1% fields exceeded. Too many TYPEIN YES and SCROLL YES options",
    "Limit of %1% fields exceeded because SLIDERS take up 2 fields",
    "Invalid FORMOPT option %1% (line %2%)",
    "Invalid NEXTFIELD option %1% (line %2%)",
    "Invalid STARTFIELD field label %1% (line %2%)",
    "NEXTFIELD %%1% has not been defined",
    "STARTFIELD %%1% has not been defined",
    "Field %1% referenced a second time (line %2%)",
    "TYPEIN value must be YES or NO (line %1%)",
    "SCROLL value must be YES or NO (line %1%)",
    "Invalid number of ROWS: %1% (line %2%)",
    "NEXT field %1% referenced by field %2% does not exist",
    "Invalid NEXT field name (line %1%)",
    "%1% fields cannot have range values (line %2%)",
    "Invalid range value %1% (line %2%)",
    "Invalid range value %1% (line %2%)",
    "Invalid step value %1% (line %2%)",
    "Extra characters on SLIDER field (line %1%)",
    "Conflicting range checks exist for variable %1%",
    "Width of slider field %1% is too small (line %2%)",
    "CHOICE field does not have final value (line %1%)",
    "Limit of %1% choices exceeded (line %2%)",
    "Slider field %1% width is too small",
    "ICON %1% cannot be found (line %2%)",
    "There is more than one CHOICE field that sets variable %1%",
    "Two or more choices in field %1% set the same value",
    "More than %1% tokens on line (line %2%)",
    "Optional display field argument should be VALUE, ICON, or SYMBOL (line %1%)",
    "Field %1% is based upon the variable (%2%) which it sets",
    "SETVARIABLES not followed by RETURN or IMMEDIATE (line %1%)",
    "Missing SYMBOL type (line %1%)",
    "Invalid CHECKBOX option %1% (line %2%)",
    "Invalid CHECKBOX initial value %1% (line %2%)",
    "Invalid keyword after ICON (line %1%)",
    "Invalid keyword after symbol type (line %1%)",
    "FORMOPT MENU: menu does not exist (line %1%)",
    "FORMOPT MENU: Invalid pulldown menu (line %1%)",
    "No &BEGIN_MENU statement",
    "At least one &BEGIN_BLOCK statement required",
    "No quoted string (line %1%)",
    "No reference found (line %1%)",
    "Error reading menu file (line %1%)",
};

}  // namespace

// Takes the record number, not the code: 5 gives the field width text, while 9005 gives an empty
// string. There is no fall back to record 0 here, and the placeholders come back unfilled.
const char* form_message(int32_t record) { return record >= 0 && record <= 57 ? kMessages[record] : ""; }

// Code 9015 gives record 15, whose text needs the limit queued first and the line second. Codes
// 8999 and 9058 lie just outside the range and both give record 0.
void FMRERR(const int32_t& code) {
  // The caller queued the record's values; a code outside the table shows record 0, whose
  // line number the caller queued too.
  const int32_t record = code >= 9000 && code <= 9057 ? code - 9000 : 0;
  NONFTL(Fstr(kMessages[record]), -1);
}

}  // namespace qex

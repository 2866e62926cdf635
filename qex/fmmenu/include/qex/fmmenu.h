// qex: form menus: the form common (form-level items, the field table of up to 100 fields and
// the form-wide choice table), the reader of form menu files with its numbered messages, and
// the field table's routines.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kFormFields = 100, kFormChoices = 100, kFormNameWidth = 32, kFormWords = 100;
constexpr int32_t kFormPieceWidth = 128, kFormSizeDefault = 1024;

// Field kinds.
enum FieldKind : int32_t {
  kFieldFree = -99,
  kFieldMarked = -100,
  kFieldInput = 1,
  kFieldDisplay = 50,
  kFieldText = 100,
  kFieldButton = 101,
  kFieldSetButton = 102,
  kFieldSlider = 103,
  kFieldChoice = 104,
  kFieldCheckbox = 105,
};

// Option flags of a field's flag word (bit numbers 1..19).
enum FieldFlag : int32_t {
  kFlagRequired = 1,
  kFlagInitial = 2,
  kFlagQuery = 3,
  kFlagHelp = 4,
  kFlagReturn = 5,
  kFlagKeep = 6,
  kFlagCancel = 7,
  kFlagStar = 8,
  kFlagHash = 9,
  kFlagNoEcho = 10,
  kFlagRange = 11,
  kFlagTypein = 12,
  kFlagScroll = 13,
  kFlagIcon = 14,
  kFlagSourceVar = 15,
  kFlagSymbol = 16,
  kFlagContinues = 17,
  kFlagStep = 18,
  kFlagSliderValue = 19,
};

// Plain value types; the list types are -1 (CHOICE) to -15 (LAYERCOLS), -88 SYMBOL as a plain list.
enum ValueType : int32_t { kTypeNone = 0, kTypeInteger = 1, kTypeReal = 2, kTypeDate = 3, kTypeCharacter = 4,
                           kTypeLogical = 5, kTypeXY = 6 };
// The name of a value type: the six plain names, the 15 list-type words, blank for another code.
std::string value_type_name(int32_t type);

// One row of the field table. Texts are upper-case names of at most 32 characters; every other
// text is a string-pool handle (0: none).
struct FormField {
  std::string name, var, var2, next;
  int32_t kind = kFieldFree, type = 0, flags = -99, line = 0, column = 0, width = -99;
  int32_t size = kFormSizeDefault, rows = 1, set = 0, enabled = 1;
  int32_t value = 0, initial = 0, query = 0, help = 0, ret = 0, error = 0, icon = 0, source = 0, built = 0;
  int32_t stamp = 0, first_choice = 0, choices = 0;
  double low = 0, high = 0, step = 0;
};

// One entry of the form-wide choice table: the label's handle and length, the value's handle.
struct FormChoice {
  int32_t label = 0, length = 0, value = 0;
};

// The form common: the form-level items, fields 1..100 (index 0 unused) and the row after the
// last field, the form's message line; choices 1..100.
struct FormCommon {
  int32_t nfield = 0, nlines = 0, ncols = 0, nchoice = 0;
  int32_t start = -99, next = -99, immediate = 0, init = 0;
  std::string msgvar;
  int32_t has_bar = 0, non_text = 0, first = 0, repos = 0;
  int32_t loaded = 0;  // the form store's record the common was last stored to or loaded from, 0 none
  int32_t dclass = 0;  // the display class the layout was made for (0: not laid out)
  int32_t last_line = 0;  // the last line number of the file read
  std::array<FormField, kFormFields + 2> field;
  std::array<FormChoice, kFormChoices + 1> choice;
};
FormCommon& form();

// Clears fields first..last; all != 0 clears the form-level items and the menu bar first.
// Handles are not given back here.
void FLDCLR(const int32_t& all, const int32_t& first, const int32_t& last);
// Value 0 or 1 of flag 1..19 of a flag word; an uninitialised word or a bad flag is a fatal stop.
int32_t FLDQFL(const int32_t& flag, const int32_t& word);
// Sets flag 1..19 of a flag word (a word of -99 counts as 0).
void FLDFLG(const int32_t& flag, int32_t& word);

// Initialises the field values before a form starts (full 1 after a finished RETURN pick).
void FLDINI(const int32_t& full);
// Snaps a number to a slider field's step and range and formats it with the field's decimals.
void FLDSNP(const int32_t& field, const double& number, Fstr text, int32_t& length);
// Validates and normalises a text for a field: status 0 valid, -1 invalid, -2 bad source
// options, -3 out of range, a field index when that field must be filled first; entry is the
// chosen entry of a CHOICE field or source.
void FLDVLD(const int32_t& field, Fstr text, int32_t& length, int32_t& status, int32_t& entry);
// Copies a choice-source text with every %name% replaced by its value, written as one quoted
// token. Status 0; -1 too long, -2 blanks in a name, -3 unmatched "%", -4 undefined, or the
// index of the field that must be filled first.
void FLDSUB(const int32_t& field, Fstr source, Fstr output, int32_t& length, int32_t& status);
// The typed-value check of the list value types, installed by the choice functions: the text
// against the (substituted) source of the field; 0 valid (text normalised, entry set), -1 not
// in the list, -2 bad source options. Not installed: list texts are accepted as typed.
using FormListCheck = int32_t (*)(int32_t field, int32_t value_type, std::string_view source, std::string& text,
                                  int32_t& entry);
FormListCheck& form_list_check();

// Reads the rest of an opened form menu file (header taken) into the form common and closes
// the file. Status 0, or -1 after the numbered message.
void FMREAD(const int32_t& handle, int32_t& status);
// Shows the numbered message of a reader error code 9000..9057 with the values queued.
void FMRERR(const int32_t& code);
// The text of message record 0..57.
const char* form_message(int32_t record);

// Opens n empty rows after the given row, moving the later rows and the start and next field
// with them (NFIELD is the caller's).
void FLDINS(const int32_t& row, const int32_t& n);
// Copies one row of the field table; every string handle is duplicated.
void FLDCPY(const int32_t& from, const int32_t& to);
// Lays the form out for display class 1 (terminal) or 2 (windows). Status 0, or the reader
// error code 9015, 9016, 9017, 9035 or 9038 after its message.
void FMCOMP(const int32_t& dclass, int32_t& status);

// The form record (8651 words of menu data, counted from 1): the record header (1-37), the
// form-level items (38-65), the menu bar (66-2227), the choice table (2228-2527), the field
// table's number columns of rows 1-101 (2528-3234 and 6491-8611) and its four text columns with MSGVAR
// (3283-6490). docs/formats.md gives every word.
constexpr int32_t kFmLevelWord = 38, kFmBarWord = 66, kFmChoiceWord = 2228, kFmTextWord = 3283,
                  kFmClassWord = kFmLevelWord + 13;
// The form store's operations; identifiers are 7000000 plus the record number. The store and
// save pack the form common into the working area, the load, copy and lookup unpack it. The
// lookup takes a record only when the form was laid out for the display class now set.
void FMSTOR(Fstr file, Fstr name, int32_t& menu_id);
void FMLOAD(const int32_t& menu_id);
void FMSAVE(const int32_t& menu_id);
// The copy counts as a form not yet started (QFIRST).
void FMCOPY(Fstr file, Fstr name, int32_t& menu_id);
void FMQLOA(Fstr file, int32_t& menu_id);
// Code -1 also makes the form count as not started, clears every field's set flag and saves
// the form into its record.
void FMUSED(const int32_t& code, const int32_t& menu_id, int32_t& result);
void FMFREE(const int32_t& n);
void FMNAME(Fstr title);

// Installs the form reader as the form store's reader, the packing of the form common into
// the form record and the release, copy and check of a record's strings.
void fm_register();

}  // namespace qex

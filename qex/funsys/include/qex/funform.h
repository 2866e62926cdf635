// qex: what the choice fields of form menus take from the choice functions: the option
// splitters (a field's option string parsed by the option parser of its source), the dates of
// the data behind a field's list (the list is rebuilt when its date changes), and the check of
// a typed value against a field's source.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fstr.h"
#include "qex/funbuild.h"
#include "qex/funopt.h"

namespace qex {

// Option splitters: the option string split into tokens (blank-separated; a comma separates
// too, except for [GETSYMBOL] options; quoted strings kept whole), then the parser of the
// source. Status: the parser's, or -1 too many tokens, -2 a token longer than 128 characters
// (the parser is then not called).
void FUNSDB(const std::string& options, ChoiceOptions& out, int32_t& status);      // [GETDATABASE]
void FUNSLB(const std::string& options, ChoiceOptions& out, int32_t& status);      // [GETLIBRARY]
void FUNSFL(const std::string& options, ChoiceOptions& out, int32_t& status);      // [GETFILE]
void FUNSCV(const std::string& options, ChoiceOptions& out, int32_t& status);      // [GETCOVER]
void FUNSIM(const std::string& options, ChoiceOptions& out, int32_t& status);      // [GETIMAGE]
void FUNSSK(const std::string& options, ChoiceOptions& out, int32_t& status);      // [GETSTACK]
void FUNSGR(const std::string& options, ChoiceOptions& out, int32_t& status);      // [GETGRID]
void FUNSTN(const std::string& options, ChoiceOptions& out, int32_t& status);      // [GETTIN]
void FUNSSY(const std::string& options, ChoiceOptions& out, int32_t& status);      // [GETSYMBOL]
void FUNSLAYERS(const std::string& options, ChoiceOptions& out, int32_t& status);  // [GETDEFLAYERS]
void FUNSIT(const std::string& options, ItemListOptions& out, int32_t& status);    // [GETITEM]
// [GETUNIQUE]: the outputs of FUNAUN.
void FUNSUN(const std::string& options, Fstr dataset, Fstr class_text, int32_t& kind, int32_t& subkind, Fstr item,
            int32_t& flags, Fstr text, int32_t& text_length, int32_t& status);

// Data-source dates: the date word of the file or directory behind a list. Status 0 with the
// date; -1 no date (date 0); another negative code as listed; or the file-status query's.
// With &TRACE MENU on each writes a trace line.
//
// A [GETCHOICE] source "-file name" (the file) or "-qiro table" (the table's data file).
void FUNDCH(const std::string& options, int32_t& date, int32_t& status);
// Catalogue lists, kinds 12-28 (another kind stops the command).
void FUNDDB(Fstr name, const int32_t& kind, int32_t& date, int32_t& status);
// Map-library lists, kinds 10, 11, 21-24 (another kind stops the command).
void FUNDLB(Fstr library, const int32_t& kind, int32_t& date, int32_t& status);
// File lists: kind 60 the pattern's directory; any other kind (QIRO tables) the directory file
// of the pattern's QIRO directory.
void FUNDFL(Fstr pattern, const int32_t& kind, const int32_t& subkind, const int32_t& no_extension, int32_t& date,
            int32_t& status);
// Data-set lists: the directory (a workspace, or for TINs (30) and images (80) any directory).
void FUNDCV(Fstr directory, Fstr wild, Fstr class_text, const int32_t& kind, const int32_t& subkind, int32_t& date,
            int32_t& status);
// Distinct-value lists: the data file of the item's table (no date for a blank dataset or
// item, or a section or route class without its subclass).
void FUNDUI(Fstr dataset, Fstr subclass, const int32_t& kind, const int32_t& feature_class, Fstr item, int32_t& date,
            int32_t& status);
// Item lists: the directory file of the table's QIRO directory.
void FUNDIT(Fstr dataset, Fstr subclass, const int32_t& kind, const int32_t& feature_class, int32_t& date,
            int32_t& status);

// The typed-value check of a form field whose value type is a choice source (-2 ITEM ... -15
// LAYERCOLS) against its (substituted) option string. 0 valid (the text normalised), -1 not in
// the list, -2 bad options. DATABASE, DATALAYER and LAYERCOLS texts are not matched. CHOICE
// fields (-1) are matched by FUNVCH on the field's choice set and are refused here.
int32_t form_source_check(int32_t value_type, std::string_view options, std::string& text);
// Installs the typed-value check of form fields whose value type is a choice source: CHOICE
// (-1) against the field's choice set, the others through form_source_check.
void form_register_checks();

}  // namespace qex

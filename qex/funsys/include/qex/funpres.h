// qex: the presenters of the choice functions. Each builds its value list into the
// interpreter's string list, shows it in the popup choice list (SMGPOP), lets the user type a
// value instead (checked by the function's checker; an invalid one is told and asked again, a
// blank one goes back to the list, the end of input closes the popup) and gives the result.
// Text arguments are blank-padded fields; the result length goes in as the capacity and comes
// back as the length. Status 0 (an empty result when nothing was picked); 1 the data source of
// argument 1 is blank or does not exist; 2 a kind outside the presenter's range; 3 a blank
// item name ([GETUNIQUE]); 98 the list was not built (the builder said why); -1 the result
// does not fit.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// The choice common: the current value list's count and display width, the popup's answer
// (1..count an entry, 0 the entry for nothing or nothing to select, -1 type a value, -99
// closed) and the sort counter of the distinct-value list.
struct ChoiceCommon {
  int32_t count = 0, width = 0, pick = 0, sort = 0;
};
ChoiceCommon& funget();

// [GETCOVER], [GETGRID], [GETSTACK], [GETTIN], [GETIMAGE]: data sets of a kind in a directory
// ("*" the current one). The result is the full path; names in a workspace are lower case.
void FUNCOV(Fstr directory, Fstr wild, Fstr class_text, const int32_t& kind, const int32_t& subkind,
            const int32_t* placement, const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result,
            int32_t& length, int32_t& status);
// [GETITEM]: items of a data set's table (mode 1 ordinary, 2 redefined, 3 all; type filter).
void FUNITM(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, const int32_t& mode,
            const int32_t& type_filter, const int32_t* placement, const int32_t& flags, Fstr prompt,
            const int32_t& prompt_length, Fstr result, int32_t& length, int32_t& status);
// [GETUNIQUE]: the distinct values of an item; the result left-justified.
void FUNUNI(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, Fstr item,
            const int32_t* placement, const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result,
            int32_t& length, int32_t& status);
// [GETCHOICE] and choice fields: the list already built (count entries); a picked entry
// becomes the selection of the evaluator's choice set.
void FUNCHC(const int32_t& count, const int32_t& width, const int32_t* placement, const int32_t& flags, Fstr prompt,
            const int32_t& prompt_length, Fstr result, int32_t& length, int32_t& status);
// [GETFILE]: files, directories, workspaces, drives (kind 60) or QIRO tables (kind 50).
void FUNFIL(Fstr pattern, const int32_t& kind, const int32_t& subkind, const int32_t& no_extension,
            const int32_t* placement, const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result,
            int32_t& length, int32_t& status);
// [GETLIBRARY]: map libraries (10), tiles (11), layers (21-24).
void FUNLIB(Fstr name, Fstr second, const int32_t& kind, const int32_t& subkind, const int32_t* placement,
            const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result, int32_t& length,
            int32_t& status);
// [GETDATABASE]: catalogue names (12-20) and layers (21-28).
void FUNDBE(Fstr name, Fstr second, const int32_t& kind, const int32_t& subkind, const int32_t* placement,
            const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result, int32_t& length,
            int32_t& status);
// [GETSYMBOL]: symbol numbers of a range list; the result is cut to the capacity.
void FUNSYM(const int32_t& symbol_class, Fstr ranges, const int32_t& number, const int32_t* placement,
            const int32_t& flags, Fstr prompt, const int32_t& prompt_length, Fstr result, int32_t& length,
            int32_t& status);
// [GETLAYERCOLS], [GETDEFLAYERS], [GETDATALAYER]: names of the map display; no typed value.
void FUNLAYERCOLS(Fstr text, const int32_t* placement, Fstr result, int32_t& length, int32_t& status);
void FUNLAYERS(Fstr class_word, Fstr source_word, const int32_t* placement, Fstr result, int32_t& length,
               int32_t& status);
void FUNDATALAYERS(Fstr text, const int32_t* placement, Fstr result, int32_t& length, int32_t& status);

}  // namespace qex

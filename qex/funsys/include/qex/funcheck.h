// qex: the checks of a value typed in place of a pick of a choice list.
#pragma once
#include <cstdint>
#include <string>

namespace qex {

// The entry of the value list (count entries, display width `width`) that a typed text names:
// first by exact case (the text begins the entry after its leading blanks), then case-folded
// (the entry's first characters equal the text's). An entry equal to the text is taken at once,
// else the one match. 0 none, -1 ambiguous.
int32_t FUNVCS(const std::string& text, int32_t count, int32_t width);
// [GETCHOICE] and choice fields: any text when the flags are -OTHER without sorting (2 or 3),
// else the text must name one entry, and becomes that entry. Status 0 accepted, -1 refused.
void FUNVCH(std::string& text, int32_t count, int32_t width, int32_t flags, int32_t& status);

// [GETSYMBOL]: the typed number must lie in an entry of the range list ("1-20,40", "3->9"),
// every bound of which is at most 1035; it becomes the number left-justified in the width of
// the widest bound. Status 0 accepted, -1 refused, or the status of the number's decoding.
void FUNVSY(std::string& text, const std::string& ranges, int32_t& status);

// The checks of the other lists. Each takes the typed text and what the list's option parser
// gave, and rewrites the text on success. Status 0 accepted, -1 refused, unless said.

// Data sets: the name (joined to the list's directory when it has no directory part) must be
// a data set of the kind and subkind; it becomes the full path, the data set's name lower case.
void FUNVCV(std::string& text, const std::string& directory, const std::string& cls, int32_t kind, int32_t subkind,
            int32_t& status);
// Items of a data set's table: the item must exist and pass the type filter (as FUNLIT); mode
// 2 (redefined only) refuses ordinary items unless -OTHER is in the flags. Upper case. A table
// that does not open gives FUNOIT's status.
void FUNVIT(std::string& text, const std::string& dataset, const std::string& cls, int32_t kind, int32_t subkind,
            int32_t mode, int32_t type_filter, int32_t flags, int32_t& status);
// Distinct values: a record must hold the value (character items by equal text, numeric and
// floating ones by equal printed text, the others by equal value). The value becomes the
// item's printed form, right-justified in its output width unless it is a character item.
// Status 1 the table does not open, 3 no such item.
void FUNVUN(std::string& text, const std::string& dataset, const std::string& cls, int32_t kind, int32_t subkind,
            const std::string& item, int32_t& status);
// Files, directories, workspaces (kind 60, subkinds 1-3; drives, 4, take any text) and QIRO
// tables (kind 50): the name, in the pattern's directory, must exist; with the no-extension
// switch the name is given without its extension. It becomes the full path (file names keep
// their case), a QIRO table "directory!owner!table".
void FUNVFL(std::string& text, const std::string& pattern, int32_t kind, int32_t subkind, bool no_extension,
            int32_t& status);
// Map libraries, tiles and layers (upper case) and catalogue names.
void FUNVLB(std::string& text, const std::string& library, int32_t kind, int32_t subkind, int32_t& status);
void FUNVDB(std::string& text, const std::string& database, int32_t kind, int32_t subkind, int32_t& status);
// TINs: the name joined to the directory must be a TIN; it becomes the full path.
void FUNVTN(std::string& text, const std::string& directory, int32_t& status);

}  // namespace qex

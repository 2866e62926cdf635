// qex: the value-list builders of the choice functions and of the form fields' scrolling
// lists, the sort call-backs of the distinct-value list, and the library-name resolvers.
// Every builder writes its entries into the string list as entries 1, 2, ... (overwriting)
// and gives their count and the greatest entry length without trailing blanks. Statuses: 0
// success, negative as listed (reported as non-fatal errors by the builder).
#pragma once
#include <cstdint>
#include <vector>

#include "base/fstr.h"
#include "qex/funopt.h"

namespace qex {

// Files of a kind (60: the file system, subkind 1 files, 2 directories, 3 workspaces, 4
// drives; the no-extension switch drops extensions) or tables of a QIRO directory (kind 50).
// A blank pattern means "*". Status 0, or the status of the directory listing.
void FUNLFL(Fstr pattern, const int32_t& kind, const int32_t& subkind, const int32_t& no_extension,
            int32_t& count, int32_t& width, int32_t& status);
// Map libraries (kind 10, the name a wild card) or the tiles of one (kind 11). Another kind
// stops the command ("Invalid CODE (FUNLLB)"). Status 0; -12 no library catalogue; -13 no
// tile index; -14 no such library.
void FUNLLB(Fstr name, const int32_t& kind, int32_t& count, int32_t& width, int32_t& status);
// Layers of a map library (kinds 21-24: any layer, or those whose coverage holds the class
// kind - 20 and the subkind). Status 0; -12 no such library; -13 no layers table.
void FUNLLY(Fstr library, Fstr class_text, const int32_t& kind, const int32_t& subkind, int32_t& count,
            int32_t& width, int32_t& status);
// Layers of a catalogue library ("library" or "library.wild"), kinds 21-28. Status 0; -13 no
// such library or no layers table.
void FUNLAL(Fstr library, Fstr class_text, const int32_t& kind, const int32_t& subkind, int32_t& count,
            int32_t& width, int32_t& status);
// Names from the catalogue (kinds 12-15, 17, 18). Another kind stops the command ("Invalid
// CODE (FUNLDB)"). Status 0, or the catalogue query's status.
void FUNLDB(Fstr name, Fstr second, const int32_t& kind, const int32_t& subkind, int32_t& count,
            int32_t& width, int32_t& status);
// Item names (16 characters) of a dataset's attribute table. Mode 1 ordinary items, 2
// redefined ones, 3 all. Type filter: 0 any, 1-6 that type, 7 any non-character type.
// `ordinary` out: how many listed items are ordinary. Status 0; -11 blank dataset; -12 the
// table does not open; -13 its description does not read.
void FUNLIT(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, const int32_t& mode,
            const int32_t& type_filter, int32_t& count, int32_t& ordinary, int32_t& width, int32_t& status);
// The highest symbol number.
constexpr int32_t kMaxSymbol = 1035;
// One entry of a symbol range list: a number ("7") or two joined by "-" or "->", and the
// length of its longer bound as written.
struct SymbolRange {
  int32_t low = 0, high = 0, digits = 0;
};
// Reads a range list ("1-20,40,3->9"): false when an entry is not one or two integers.
// Bounds above kMaxSymbol are read; the callers refuse them.
bool FUNASV(Fstr list, std::vector<SymbolRange>& ranges);
// Whether a symbol of the class may be offered: 0 always, any number while no terminal is set,
// otherwise as the map display's symbol test answers.
bool symbol_defined(int32_t symbol_class, int32_t number);
// Symbol numbers of a range list ("1-20,40"). Status 0; -1 a number above 1035 (the list
// ends there).
void FUNLSY(const int32_t& symbol_class, Fstr ranges, int32_t& count, int32_t& width, int32_t& status);
// The map display's layer columns, default layers and data layers (names of 128 characters).
void FUNVLC(Fstr option, int32_t& count, int32_t& width);
void FUNVLY(Fstr class_word, Fstr source_word, int32_t& count, int32_t& width);
void FUNVDL(Fstr option, int32_t& count, int32_t& width);
// Whether a default layer of that name is offered: 0 yes, -1 no.
int32_t FUNFLY(Fstr class_word, Fstr source_word, Fstr name);
// Releases the default-layer list of the map display.
void FUNRLY();

// The call-backs of the distinct-value sort that FUNLUI runs: read the next key of the open
// table (end non-zero at the end), compare two keys (-1, 0, 1), write a key to the value list
// in sorted order (equal neighbours collapse to one entry; non-character values
// right-justified).
void FUNSR2(int32_t* key, int32_t& end);
int32_t FUNSC2(const int32_t* a, const int32_t* b);
void FUNSW2(const int32_t* key);

// [LISTITEM] and [GETITEM] options: the flag words are taken out first (FUNPOS); then
// dataset, table option (".subclass" allowed), item kind, item type and the text (the output
// file of [LISTITEM], the prompt of [GETITEM]), two to five positional arguments. `out`:
// directory = the dataset, cls, kind, subkind, flags, placement, prompt = the text.
// Status 0; -2 a wrong count; k argument k invalid (flag words counted).
struct ItemListOptions : ChoiceOptions {
  int32_t item_kind = 1;  // 1 ordinary, 2 redefined, 3 all
  int32_t item_type = 0;  // 0 any, 1-6 a type, 7 non-character
};
void FUNAIT(const ChoiceArgs& args, ItemListOptions& out, int32_t& status);
// [LISTITEM] answer: the item names joined by blanks (at most 1024 characters), or with an
// output file the number written ("-1" when it cannot be made). Status 0; 1 no dataset or
// table; 98 another list failure; -1 too long.
void FUNITL(const ItemListOptions& options, Fstr result, int32_t& length, int32_t& status);
// Installs the body of [LISTITEM].
void evl_register_listitem();

// A library plus a layer (code 1) or a tile (code 2). Code 1: the path of the layer's coverage
// in the first tile. Another code stops the command ("Invalid code (FUNLNM)"). Status 0; -1 a
// blank or unknown library, or no tile index; -2 a blank or unknown name.
void FUNLNM(Fstr library, Fstr name, const int32_t& code, Fstr path, int32_t& status);
// Shows the texts of an array of `count` fields of `width` characters from its third element
// on in the popup choice list (as entries 1, 2, ... of the string list, without title, entry
// for nothing or typed value); the popup's pick (1.. an entry, 0 nothing, -99 closed).
void FUNPSY(const char* texts, const int32_t& width, const int32_t& count, int32_t& pick);
// "library.layer": code 0 gives the layer coverage's path (32 characters) in `path`; another
// code asks whether the coverage has a table of that feature class. Status 0; -1 none; -2 a
// blank layer part.
void FUNLNX(Fstr name, const int32_t& code, Fstr path, int32_t& status);

}  // namespace qex

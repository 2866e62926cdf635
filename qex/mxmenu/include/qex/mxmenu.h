// qex: matrix menus: the matrix working area, the matrix menu file reader and the matrix store.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// The matrix working area is the matrix store's working area (qex/mnstore.h), 1003 words of
// menu data: the record header (words 1-37), the string-pool handle of each item's response
// (66-165), the number of items (166), the terminal side (167: -1 left, 0 centred, 1 right),
// the width of the widest item label (168, at most 32), the layout (169: 0 single column, 1
// multicolumn), the title's length (170, at most 80) and the item texts packed four characters
// a word (171-1002), then the display title.
constexpr int32_t kMatrixItems = 100, kMatrixEntries = 104, kItemWidth = 32;
constexpr int32_t kMatrixTitleWidth = 128, kMatrixTitleLengthMax = 80;
constexpr int32_t kMxHandleWord = 66, kMxCountWord = 166, kMxSideWord = 167, kMxWidestWord = 168,
                  kMxLayoutWord = 169, kMxTitleLengthWord = 170, kMxTextWord = 171;

// The item texts while the menu is in the working area: entries of 32 characters, items 1 to
// 100, then the 128-character title line as entries 101 to 104.
struct MatrixCommon {
  Ftext<kMatrixEntries * kItemWidth> texts;
};
MatrixCommon& mxcmn();

// A word of the working area by its number (1-based).
int32_t mx_word(int32_t word);
// Item i's text (32 characters) and the title line (128 characters) of the working area.
Fstr mx_item(int32_t i);
Fstr mx_title();

// Reads the rest of an opened matrix menu file (its header taken) into the working area and
// closes it. Status 0; -2 after a read error of an item line or a line 2 of other than two
// words; -3 after any other error of the file (the message names it). After an error the
// working area holds no menu and the responses read are given back.
void MXREAD(const int32_t& handle, int32_t& status);
// The same without closing the file (the screen-menu driver closes it).
void mx_read(const int32_t& kind, const int32_t& handle, int32_t& status);

// The matrix store's operations; identifiers are 3000000 plus the record number.
void MXSTOR(Fstr file, Fstr name, int32_t& menu_id);
void MXLOAD(const int32_t& menu_id);
void MXSAVE(const int32_t& menu_id);
void MXCOPY(Fstr file, Fstr name, int32_t& menu_id);
void MXQLOA(Fstr file, int32_t& menu_id);
void MXUSED(const int32_t& code, const int32_t& menu_id, int32_t& result);
void MXFREE(const int32_t& n);
void MXNAME(Fstr title);

// Installs the matrix kind's reader, its packing of the item texts, the release and copy of
// its responses and the check of a received record in the matrix store.
void mx_register();

}  // namespace qex

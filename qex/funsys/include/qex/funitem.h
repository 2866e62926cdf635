// qex: the item functions: [ITEMINFO] (one item of a dataset's attribute table), [LISTUNIQUE]
// (the distinct values of an item), the table open shared by them and the parsers that the
// choice functions share.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// The table option of a specifier ("-POLYGON", "-ROUTE.r1", ...): kind and subkind and the
// class text (32). Status 0; -1 no such option or a class text the kind does not take.
void item_table_option(Fstr argument, Fstr class_text, int32_t& kind, int32_t& subkind, int32_t& status);
// Opens the attribute table of a dataset for reading. Status 0 or -1.
void FUNOIT(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, int32_t& handle,
            int32_t& status);
// [ITEMINFO] options: argument fields of `width` characters one after the other. Dataset (128),
// class text (32), item (32) out, kind, subkind and mode out. Status 0; 2 bad table option;
// 4 bad mode; -2 a wrong count.
void FUNAII(const char* arguments, const int32_t& width, const int32_t& count, Fstr dataset, Fstr class_text,
            Fstr item, int32_t& kind, int32_t& subkind, int32_t& mode, int32_t& status);
// [ITEMINFO] answer. Status 0; 1 blank dataset or no table; 3 blank item; -1 too long.
void FUNITI(Fstr dataset, Fstr class_text, Fstr item, const int32_t& kind, const int32_t& subkind,
            const int32_t& mode, Fstr result, int32_t& length, int32_t& status);
// [LISTUNIQUE] and [GETUNIQUE] options: dataset (128), class text (32), item (32), flags
// in/out (4: sorted), text out (the output file or the prompt) and its length. Status 0; -2 a
// wrong count; k argument k invalid.
void FUNAUN(const char* arguments, const int32_t& width, const int32_t& count, Fstr dataset, Fstr class_text,
            int32_t& kind, int32_t& subkind, Fstr item, int32_t& flags, Fstr text, int32_t& text_length,
            int32_t& status);
// The distinct values of an item, sorted, as entries 1 .. count of the string list (cleared
// first); width out is the item's output width. Status 0; 1 no such table (reported); 3 no such
// item (reported).
void FUNLUI(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, Fstr item, int32_t& count,
            int32_t& width, int32_t& status);
// [LISTUNIQUE] answer: the values joined by blanks (quoted when they hold a blank), or with an
// output file the number written ("-1" when the file cannot be made). Status 0; 98 FUNLUI
// failed; -1 too long.
void FUNLUN(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, Fstr item, Fstr file,
            Fstr result, int32_t& length, int32_t& status);

// Installs the bodies of [ITEMINFO] and [LISTUNIQUE].
void evl_register_items();

}  // namespace qex

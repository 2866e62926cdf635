// qex: dataset specifiers and the dataset existence test of [EXISTS]: the splitting of a
// "name.class" specifier, the class-text check, the option parse and the test itself, which
// the list and choice functions also apply to each candidate.
//
// Dataset kinds and subkinds: 1 coverage (1 any, 2 clean, 3 with address table), 2 feature
// class (1 point, 2 line, 3 polygon, 4 node, 5 tic, 6 annotation text table, 7 section, 8 route,
// 11 region), 3 annotation (6), 4 network (4 network, 5 link), 10 map library, 11 tile,
// 12 to 19 catalogue objects, 21 to 28 kinds 1 to 4 inside a map-library or catalogue layer,
// 30 TIN, 40 grid (1, 2 with value table), 50 QIRO table, 60 file (1), directory (2),
// workspace (3), 70 stack, 80 image (0 any raster dataset, 1 any image, n + 1 image type n).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fstr.h"

namespace qex {

// The words of an option table (rows with a `word`) as one list of `width`-character entries,
// as FNDLST takes them.
template <typename Row, size_t N>
std::string option_words(const Row (&table)[N], size_t width) {
  std::string list;
  for (const Row& row : table) {
    std::string w = row.word;
    w.resize(width, ' ');
    list += w;
  }
  return list;
}

// The options of [EXISTS] and of the listing functions, in their search order.
constexpr int32_t kDatasetOptions = 39;
constexpr int32_t kDatasetOptionWidth = 17;
// Option n (from 1) of the table: its word, kind and subkind (kind 0: an option not accepted).
struct DatasetOption {
  const char* word;
  int32_t kind, subkind;
};
const DatasetOption& dataset_option(int32_t n);
// The option a word names (a unique abbreviation, any case), from 1; 0 for none.
int32_t match_dataset_option(Fstr word);

// Splits a specifier at its first "." (after a leading "." is dropped) when the point stands
// after the first character and before the last non-blank one; else all of it is the first
// part and the second is blank.
void FUNSPL(Fstr specifier, Fstr first, Fstr second);
// Status 0 when the class text is blank or the kind takes a subclass (feature classes 6, 7, 8,
// 11 and annotation, also inside layers); else -1.
void FUNKND(const int32_t& subkind, const int32_t& kind, Fstr class_text, int32_t& status);
// [EXISTS] options: `count` argument fields of `width` characters one after the other, with
// their lengths. Name (128), class text (32), kind and subkind out. Status 0; -2 a wrong count;
// 2 argument 2 invalid; 3 argument 3 invalid.
void FUNAEX(const char* arguments, const int32_t& width, const int32_t* lengths, const int32_t& count, Fstr name,
            Fstr class_text, int32_t& kind, int32_t& subkind, int32_t& status);
// The test: exists 1 or 0. An invalid kind or subkind stops the command.
void FUNEXI(Fstr name, Fstr class_text, const int32_t& kind, const int32_t& subkind, int32_t& exists);
// The level of a feature class of a coverage, by subkind (as above) and class text: 0 absent,
// 1 present, 2 present with its attribute table.
int32_t feature_class_level(const std::string& cover, int32_t subkind, const std::string& class_text);

// The NUL-terminated forms: funex2C takes up to five argument texts; funexiC answers the test.
int32_t funex2C(char* const* arguments, int32_t count, char* name, int32_t name_capacity, char* class_text,
                int32_t class_capacity, int32_t& kind, int32_t& subkind);
int32_t funexiC(const char* name, const char* class_text, int32_t kind, int32_t subkind);

// Installs the [EXISTS] body and the existence hook of the file-list lookup.
void evl_register_datasets();

}  // namespace qex

// What the function bodies of the library share: the result put into its field, option words
// looked up in their lists, and argument lists as blocks of fields.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fstr.h"

namespace qex {

// The text into the result field (its first min(length, field) characters, blank-padded);
// length out; status 0, or -1 when the text is longer than that.
void put_result(std::string_view text, Fstr result, int32_t& length, int32_t& status);
// Writes entries 1 .. count of the string list, without their surrounding blanks, one a line
// into a new file (an existing one is replaced); the result is the count written, or "-1"
// when the file cannot be made.
void put_list_file(Fstr file, int32_t count, Fstr result, int32_t& length, int32_t& status);
// The 1-based entry that an option word names in a list of `count` words of `width`
// characters (a unique abbreviation, any case), 0 for none; an ambiguous one names none.
int32_t option_of(Fstr word, const char* list, int32_t width, int32_t count);
// The text in upper or lower case (ASCII letters).
std::string upper_case(std::string text);
std::string lower_case(std::string text);
// True when the text is the word (given in upper case) in any case.
bool same_word(std::string_view text, const char* upper);

// The texts of an argument list as one block of blank-padded fields of a common width, with
// each text's length. The block comes from the current evaluation level's blocks while an
// evaluation runs (released with the line), else from the block itself.
struct FieldBlock {
  char* fields = nullptr;
  int32_t* lengths = nullptr;
  int32_t width = 1;
  FieldBlock(char* const* texts, int32_t count);
  FieldBlock(const FieldBlock&) = delete;
  FieldBlock& operator=(const FieldBlock&) = delete;

 private:
  std::vector<char> own_;
  std::vector<int32_t> own_lengths_;
};

}  // namespace qex

// The texts of an argument list as one block of blank-padded fields of a common width, for
// the bodies on the fixed-field side that take a list.
#pragma once
#include <cstdint>
#include <vector>

namespace qex {

// The block and each text's length come from the current evaluation level's blocks while an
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

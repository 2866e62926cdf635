// A two-dimensional array of rows for the vectoriser tests (rows of cells of 1, 2 or 4 bytes,
// all 0 at first).
#pragma once
#include <cstdint>
#include <vector>

namespace kvt {

class Plane {
 public:
  bool allocate(int32_t rows, int32_t cols, int32_t elsize) {
    data_.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols) * static_cast<size_t>(elsize), 0);
    ptrs_.resize(static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r)
      ptrs_[static_cast<size_t>(r)] =
          data_.data() + static_cast<size_t>(r) * static_cast<size_t>(cols) * static_cast<size_t>(elsize);
    return true;
  }
  template <typename T>
  T* row(int32_t r) const {
    return reinterpret_cast<T*>(ptrs_[static_cast<size_t>(r)]);
  }
  template <typename T>
  T* const* rows() const {
    return reinterpret_cast<T* const*>(ptrs_.data());
  }

 private:
  std::vector<uint8_t> data_;
  std::vector<uint8_t*> ptrs_;
};

}  // namespace kvt

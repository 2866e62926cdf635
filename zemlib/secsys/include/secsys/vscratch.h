// vscratch: record files on scratch names that are removed when closed, and at the end of the
// process when a failure ended it first.
#pragma once
#include <cstdint>
#include <string>

// Owns a record file created on a new scratch name (mobase SCRNAM, VCREAT with the buffering
// parameters 10, 2, 2, 2, 0). close() (or the destructor) closes and removes it; a process
// that ends while it is still open removes it through the base library's end hooks.
class VScratch {
 public:
  VScratch() = default;
  ~VScratch() { close(); }
  VScratch(const VScratch&) = delete;
  VScratch& operator=(const VScratch&) = delete;
  // Status 0, or -1 when no name can be made or the file cannot be created.
  int32_t create();
  void close();
  bool open() const { return unit_ != 0; }
  int32_t unit() const { return unit_; }

 private:
  int32_t unit_ = 0;
  std::string name_;
};

// mobase: a logical unit held for a scope, given back on every path out of it.
#pragma once
#include <cstdint>
#include <utility>

#include "mobase/lun.h"

// Owns one logical unit. At the end of its scope the unit goes to its release routine: LUNGIV
// by default (which closes what is still open on the unit and gives it back), or the routine
// of the family that opened the file (ACLOSE for a text file of the A routines). A handle of
// unit 0 or below owns nothing. release() hands the unit on without closing it.
class UnitHandle {
 public:
  using Release = void (*)(const int32_t&);

  UnitHandle() = default;
  explicit UnitHandle(int32_t unit, Release release = LUNGIV) : unit_(unit), release_(release) {}
  UnitHandle(const UnitHandle&) = delete;
  UnitHandle& operator=(const UnitHandle&) = delete;
  UnitHandle(UnitHandle&& o) noexcept : unit_(std::exchange(o.unit_, 0)), release_(o.release_) {}
  UnitHandle& operator=(UnitHandle&& o) noexcept {
    if (this != &o) {
      reset();
      unit_ = std::exchange(o.unit_, 0);
      release_ = o.release_;
    }
    return *this;
  }
  ~UnitHandle() { reset(); }

  // A unit taken from the pool (LUNGET); the handle owns nothing when every unit is taken.
  static UnitHandle take() {
    int32_t unit = -1;
    LUNGET(unit);
    return UnitHandle(unit > 0 ? unit : 0);
  }

  int32_t get() const { return unit_; }
  explicit operator bool() const { return unit_ > 0; }
  // The unit, no longer owned: the caller closes it.
  int32_t release() { return std::exchange(unit_, 0); }
  // Closes the unit now.
  void reset() {
    if (unit_ > 0 && release_) release_(unit_);
    unit_ = 0;
  }

 private:
  int32_t unit_ = 0;
  Release release_ = LUNGIV;
};

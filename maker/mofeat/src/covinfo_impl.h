// mofeat internals: the feature classes and subclasses of a coverage as its entry listing
// gives them (COPEN kinds kScanAll, kScanAnno, kScanRoutes), and the scans' shared helpers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store.h"

namespace mofeat_impl {

struct ClassEntry {
  std::string name;  // subclass (lower case), "" for a class without subclasses
  int32_t code = 0;  // class code (covinfo.h)
  int32_t flag = 0;  // 1 when the entry has no attribute table
};

// The entries of a listing kind, in class-code order, subclasses sorted by name.
std::vector<ClassEntry> class_entries(const CoverRef& ref, int32_t kind);
// Region subclasses of a coverage (sorted) and the QIRO directory of its workspace.
std::vector<std::string> region_subclasses(const CoverRef& ref);
std::string qiro_dir(const CoverRef& ref);

}  // namespace mofeat_impl

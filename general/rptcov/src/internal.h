// The coverage block and what the describer gathers for the printed description.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rptcov {

constexpr size_t kTextChars = 128;
constexpr size_t kListChars = 1024;
constexpr int32_t kLists = 11;
constexpr int32_t kMaxSubclasses = 500;
constexpr size_t kNameChars = 15;  // subclass names in the working tables
constexpr const char* kRouteLimit =
    "Maximum number of subclasses for routes/sections exceeded./&Only first %1% subclasses are displayed.";

// The coverage block: made-flag, doubles 1-6 (index 0-5), integers and texts and lists by
// their codes (index 0 unused).
struct CovBlock {
  int32_t made = 0;
  double dbl[6] = {};
  int32_t ints[28] = {};
  std::string text[3];
  std::string lists[kLists + 1];
};
CovBlock& block();

// A QIRO table's record count and record length.
struct TableSize {
  int32_t records = 0, length = 0;
};

// One subclass of a working table.
struct Subclass {
  std::string name;  // upper case; cut to kNameChars, "(blank)" for an unnamed annotation
  int32_t records = 0, length = 0;
  int32_t index = 0, state = 0;  // regions and annotation: index flag; regions: topology state
};

struct Gathered {
  int32_t arcs = 0, segments = 0, nodes = 0, labels = 0, polygons = 0, tics = 0, links = 0;
  int32_t aat_bytes = 0, pat_bytes = 0, xat_bytes = 0, nat_bytes = 0;
  int32_t pat_length = 0;
  bool pat_opened = false;
  int32_t fuzzy_verified = 0, dangle_verified = 0;
  int32_t edited = 0, mask_percent = 0, topology = 0, state = 0;
  int32_t annos_total = 0;
  int32_t index[5] = {};  // by feature kind 1 points .. 4 annotation
  TableSize turn, addr;
  std::vector<Subclass> routes, sections, regions, annos;
};

// Writes the printed description of the coverage given as `name`; 0, or 1 when a line could
// not be written.
int32_t print_description(const std::string& name, int32_t precision, const Gathered& g, const CovBlock& b);

}  // namespace rptcov

// Names of a coverage's spatial index files: points, arcs and polygons (ANAME kinds 46, 47,
// 48) and the annotation and region sub-classes by their word (FNAME kinds 49, 93). The
// names follow the coverage's file-name convention: PRE-7.0 "lbx", "abx", "pbx", "<word>tbx",
// "<word>rbx"; NEW "lbx.adf", "abx.adf", "pbx.adf", "<word>.tbx", "<word>.rbx" (a blank word:
// "tbx.adf", "rbx.adf").
#include "idxname.h"

#include <cctype>

#include "base/text.h"
#include "mobase/lun.h"
#include "mobase/wsnames.h"

namespace mobase_impl {

namespace {

using base::lower;

}  // namespace

bool index_name(const std::string& cover, const std::string& word, int32_t kind, std::string& full) {
  const char* stem = kind == 46 ? "lbx" : kind == 47 ? "abx" : kind == 48 ? "pbx" : kind == 49 ? "tbx" : kind == 93 ? "rbx" : nullptr;
  if (!stem) return false;
  full.clear();
  std::string c = cover;
  while (c.size() > 1 && c.back() == '/') c.pop_back();
  if (c.empty()) return true;
  size_t slash = c.rfind('/');
  c = c.substr(0, slash == std::string::npos ? 0 : slash + 1) + lower(c.substr(slash == std::string::npos ? 0 : slash + 1));
  const std::string w = (kind == 49 || kind == 93) ? lower(word) : std::string();
  full = wsn_dataset_file(c, w + stem);
  return true;
}

}  // namespace mobase_impl

void FNAME(Fstr name, Fstr word, Fstr full, const int32_t& kind) {
  std::string p;
  if (!mobase_impl::index_name(std::string(name.trim()), std::string(word.trim()), kind, p)) p = std::string(name.trim());
  full.set(static_cast<int32_t>(p.size()) <= full.len() ? std::string_view(p) : std::string_view());
}

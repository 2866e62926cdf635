// The projection services: their two slots, the projection command flag, a dataset's
// projection file.
#include "mobase/prjsvc.h"

#include <sys/stat.h>

#include <cctype>
#include <string>

namespace {

struct ProjectionServiceBlock {
  SlotRoutine service[2] = {};
  int32_t command1 = 0;
};

ProjectionServiceBlock& services() {
  static ProjectionServiceBlock b;
  return b;
}

void install_project(int32_t slot, SlotRoutine routine) {
  if (slot == 0 || slot == 1) services().service[slot] = routine;
}

void install_nothing(int32_t, SlotRoutine) {}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A dataset keeps PRE-7.0 names when it holds a PRE-7.0 marker file and not its NEW form.
bool old_names(const std::string& ds) {
  for (const char* stem : {"prj", "tic", "dbltic", "hdr"}) {
    const std::string p = ds + "/" + stem;
    if (exists(p) && !exists(p + ".adf")) return true;
    if (exists(p + ".adf")) return false;
  }
  // A dataset not made yet takes its workspace's convention.
  size_t slash = ds.rfind('/');
  const std::string ws = slash == std::string::npos ? "." : ds.substr(0, slash == 0 ? 1 : slash);
  return exists(ws + "/qiro/zemdr9") && !exists(ws + "/qiro/zem.dir");
}

}  // namespace

CallEntry PROJECT_Call(const int32_t& service, SlotRoutine routine) {
  if (service != 0 && service != 1) return CallEntry{install_nothing, service, routine};
  return CallEntry{install_project, service, routine};
}

SlotRoutine CALL_GetCall(const CallEntry& entry) {
  if (entry.install == install_project) return services().service[entry.slot];
  if (entry.install == BASE_Call(0, nullptr).install) return BASE_Slot(entry.slot);
  return nullptr;
}

void PRJ_SET_CMD1(const int32_t& value) { services().command1 = value; }
void PRJ_GET_CMD1(int32_t& value) { value = services().command1; }

void PRJPTH(Fstr dataset, Fstr path, const int32_t&, int32_t& status) {
  status = -1;
  std::string ds(dataset.trim());
  while (ds.size() > 1 && ds.back() == '/') ds.pop_back();
  path.clear();
  if (ds.empty()) return;
  size_t slash = ds.rfind('/');
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < ds.size(); ++i)
    ds[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(ds[i])));
  const std::string p = ds + (old_names(ds) ? "/prj" : "/prj.adf");
  if (static_cast<int32_t>(p.size()) > path.len()) return;
  path.set(p);
  status = 0;
}

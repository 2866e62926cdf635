// Workspace conversion: the walk over the workspace's datasets, TINs, map compositions and
// image world files, nested directories included, then its QIRO directories.
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cvt.h"
#include "imginf/imginf.h"
#include "mobase/dirs.h"
#include "mobase/wsnames.h"
#include "mogridio/stack.h"
#include "wrksys/convert.h"

using namespace wrksys_cvt;

namespace {

struct Walk {
  bool to_new = false;
  int32_t from = 0, to = 0;  // the source and target conventions
  std::string workspace;
  bool grids = false;  // a grid or stack was converted
  std::set<std::pair<dev_t, ino_t>> visited;

  bool any_of(const std::string& dir, const std::vector<std::string>& markers) {
    for (const auto& m : markers)
      if (exists(join(dir, m))) return true;
    return false;
  }

  // The world file of an image, from the source convention's name to the target's; one that
  // cannot be renamed is reported and left.
  void world_file(const std::string& image) {
    std::string found;
    if (wsn_world_find(from, image, found) != 1) return;
    const std::string target = wsn_world(to, image);
    if (found != target && !rename_file(found, target)) cvtcmn.left.push_back(found);
  }

  // False ends the walk.
  bool directory(const std::string& path, const std::string& name) {
    if (any_of(path, wsn_cover_markers(from))) {
      if (exists(join(path, wsn_file(from, "hdr"))) || exists(join(path, wsn_file(from, "stk")))) grids = true;
      return cvt_rename_dataset_files(to_new, workspace.c_str(), path.c_str());
    }
    if (any_of(path, wsn_tin_markers(from))) {
      int r = cvt_tin(to_new, workspace.c_str(), path.c_str());
      if (r != 1) say("Bad tin Convert (%1%)", {std::to_string(r)});
      return r == 1;
    }
    if (exists(join(path, wsn_mapcomp(from)))) {
      if (!rename_file(join(path, wsn_mapcomp(from)), join(path, wsn_mapcomp(to)), false)) {
        say("Bad Map Composition Convert");
        cvtcmn.left.push_back(join(path, wsn_mapcomp(from)));
      }
      return true;
    }
    // QIRO directories are converted after the datasets; a directory holding no dataset of
    // either convention is searched further down.
    if (name == "qiro" || name == "access" || name == "monitor") return true;
    if (wsn_kind(path, nullptr) != kDsNone) return true;
    return tree(path);
  }

  bool tree(const std::string& dir) {
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) return true;
    std::vector<DirEntry> entries;
    if (dentriesC(dir.c_str(), entries) != 0) return false;
    for (const auto& e : entries) {
      if (e.name[0] == '.') continue;  // the temporaries of datasets being written
      const std::string path = join(dir, e.name);
      if (e.kind == kEntryDir) {
        if (!directory(path, e.name)) return false;
      } else if (e.kind == kEntryFile) {
        std::string found;
        int32_t code = -1;
        if (img_identify(path.c_str(), found, code) > 0 && code != kImageSvf && code != kImageGrid) world_file(path);
      }
    }
    return true;
  }
};

}  // namespace

bool cvt_rename_dataset_files(bool to_new, const char*, const char* dataset) {
  const std::string dir = dataset ? dataset : "";
  std::vector<DirEntry> entries;
  if (dentriesC(dir.c_str(), entries) != 0) return false;
  for (const auto& e : entries) {
    if (e.name[0] == '.' || (e.kind != kEntryFile && e.kind != kEntryLink)) continue;
    // A projection file that already has its NEW name keeps it (never "prj.adf.adf").
    if (to_new && e.name == wsn_projection_name(kNamesNew)) continue;
    char other[512];
    const bool changes = to_new ? cvt_name_to_new(e.name.c_str(), other, sizeof other)
                                : cvt_name_to_old(e.name.c_str(), other, sizeof other);
    if (changes && !rename_file(join(dir, e.name), join(dir, other))) cvtcmn.left.push_back(join(dir, e.name));
  }
  return true;
}

int cvt_tin(bool to_new, const char*, const char* tin) {
  const std::string dir = tin ? tin : "";
  CwdKeeper back;
  std::vector<DirEntry> entries;
  if (cvt_chdir(dir.c_str()) != 0 || dentriesC(".", entries) != 0) return 0;
  for (const auto& e : entries) {
    if (e.kind != kEntryFile && e.kind != kEntryLink) continue;
    std::string target;
    for (int32_t c = 1; c <= kTinComponents && target.empty(); ++c) {
      if (to_new) {
        if (e.name == wsn_tin(c, kTinPre61) || e.name == wsn_tin(c, kTinPre60) ||
            (c == kTinHeader && e.name == wsn_tin_alias()))
          target = wsn_tin(c, kTinNew);
      } else if (e.name == wsn_tin(c, kTinNew)) {
        target = wsn_tin(c, kTinPre61);
      }
    }
    if (target.empty() || target == e.name) continue;
    if (!rename_file(join(dir, e.name), join(dir, target), false)) {
      say("ERROR: RENAME FAILED");
      return -1;
    }
  }
  return 1;
}

int cvt_workspace_walk(bool to_new, const char* path, const CvtDirs& dirs) {
  CwdKeeper back;
  const std::string ws = path ? path : "";
  std::vector<DirEntry> entries;
  const bool listed = dentriesC(ws.c_str(), entries) == 0;
  say("INFO : Beginning conversion of \"%1%\"", {ws});
  if (cvt_chdir(ws.c_str()) != 0 || !listed) return 0;
  const int64_t before = cvtcmn.renames;
  cvtcmn.left.clear();
  Walk w;
  w.to_new = to_new;
  w.from = to_new ? kNamesPre : kNamesNew;
  w.to = to_new ? kNamesNew : kNamesPre;
  w.workspace = ws;
  // A failure before the first rename leaves the data as it was.
  auto failed = [&] { return cvtcmn.renames == before ? 0 : -1; };
  if (!w.tree(ws)) return failed();
  for (const auto& q : dirs.qiro)
    if (!cvt_qiro_dir(to_new, ws.c_str(), q.c_str())) return failed();
  if (w.grids) stawsconvC(ws.c_str(), to_new ? 1 : 0);
  if (cvtcmn.left.empty()) {
    say("INFO : Workspace \"%1%\" successfully converted...", {ws});
  } else {
    // Never a workspace of both conventions without the files that make it one.
    say("WARN : Workspace \"%1%\" converted, but these files keep their %2% names:", {ws, to_new ? "pre-70" : "new"});
    for (const auto& f : cvtcmn.left) say("       %1%", {f});
  }
  return 1;
}

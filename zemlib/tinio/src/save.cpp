// Saving a TIN: the set of component files written at once, the mask file, and the z factor
// applied to the heights that are saved.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "mobase/dirs.h"
#include "mobase/fault.h"
#include "mobase/fcopy.h"
#include "mobase/intr.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/swap.h"
#include "mobase/temps.h"
#include "mobase/vfile.h"
#include "tinio/fileset.h"
#include "tinio/records.h"

namespace tinio_impl {

namespace {

constexpr int32_t kOne = 1;

void cause(const std::string& path, int err) {
  const std::string text = path + ": " + std::strerror(err);
  mescauseC(text.c_str());
}

// Puts an entry of the old directory into the new one: a file as a second link (a copy where
// the file system has no links), a directory as a copy, a symbolic link as a link.
bool carry(const std::string& from, const std::string& to, int32_t kind) {
  if (kind == kEntryFile) {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) return true;
    int32_t st = -1;
    ACOPY(Fstr(from.c_str()), Fstr(to.c_str()), st);
    if (st != 0) cause(from, errno != 0 ? errno : EIO);
    return st == 0;
  }
  if (kind == kEntryDir) {
    if (ddcopyC(from.c_str(), to.c_str()) == 0) return true;
    cause(from, errno != 0 ? errno : EIO);
    return false;
  }
  if (kind == kEntryLink) {
    std::vector<char> target(4096);
    const ssize_t n = ::readlink(from.c_str(), target.data(), target.size() - 1);
    if (n < 0 || ::symlink(std::string(target.data(), static_cast<size_t>(n)).c_str(), to.c_str()) != 0) {
      cause(from, errno);
      return false;
    }
    return true;
  }
  return true;  // devices, pipes and sockets are not carried
}

bool sync_dir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fault_fsync(fd) == 0;
  if (!ok) cause(dir, errno);
  ::close(fd);
  return ok;
}

mode_t umask_modes() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0777 & ~mask;
}

}  // namespace

int32_t write_set(const std::string& dir, const std::vector<SetFile>& files, const std::vector<std::string>& drop) {
  struct stat old;
  const bool had = ::stat(dir.c_str(), &old) == 0;
  if (had && !S_ISDIR(old.st_mode)) {
    cause(dir, ENOTDIR);
    return -2;
  }
  const std::string temp = BASE_MakeTempDir(edir_of(dir), efile_of(dir));
  if (temp.empty()) {
    cause(dir, errno);
    return -2;
  }
  auto fail = [&temp](int32_t status) {
    ddeletC(temp.c_str());
    BASE_TempDrop(temp);
    return status;
  };
  if (had) {
    std::vector<DirEntry> entries;
    if (dentriesC(dir.c_str(), entries) != 0) {
      cause(dir, errno);
      return fail(-1);
    }
    for (const DirEntry& e : entries) {
      bool skip = false;
      for (const SetFile& f : files) skip = skip || f.name == e.name;
      for (const std::string& d : drop) skip = skip || d == e.name;
      if (!skip && !carry(dir + "/" + e.name, temp + "/" + e.name, e.kind)) return fail(-1);
    }
  }
  for (const SetFile& f : files) {
    const std::string file = temp + "/" + f.name;
    if (!f.write(file)) return fail(-1);
    // A file replaced keeps its access bits.
    struct stat was;
    if (had && ::stat((dir + "/" + f.name).c_str(), &was) == 0 && ::chmod(file.c_str(), was.st_mode & 07777) != 0) {
      cause(file, errno);
      return fail(-1);
    }
  }
  if (::chmod(temp.c_str(), had ? (old.st_mode & 07777) : umask_modes()) != 0) {
    cause(temp, errno);
    return fail(-1);
  }
  if (!sync_dir(temp)) return fail(-1);
  if (BASE_PutDirInPlace(temp, dir) != 0) return fail(-1);
  sync_dir(edir_of(dir));
  return 0;
}

int32_t mask_prepare(TinContext* tin) {
  const int32_t words = MEM_Records(tin->mask);
  int32_t last = 0, top = 0;
  for (int32_t i = words; i >= 4 && last == 0; --i) {
    int32_t w = 0;
    MEM_Get(tin->mask, i, &w);
    SWI4BN(&w, kOne);
    if (w != 0) {
      last = i;
      top = 31 - __builtin_clz(static_cast<uint32_t>(w));
    }
  }
  if (last == 0) return 0;
  MEM_ReSizeChannel(tin->mask, last);
  // Data words, 0, and the bits up to the highest set one (which is the last masked triangle).
  int32_t lead[3] = {last - 3, 0, 32 * (last - 4) + top + 1};
  SWI4NB(lead, 3);
  for (int32_t i = 0; i < 3; ++i) MEM_Put(tin->mask, i + 1, &lead[i]);
  return last;
}

bool write_mask_file(TinContext* tin, int32_t n, const std::string& file) {
  std::vector<int32_t> words(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) MEM_Get(tin->mask, i, &words[static_cast<size_t>(i - 1)]);
  const int32_t unit = VcreatC(file.c_str(), kMaskMagic);
  if (unit < 0) return false;
  int32_t count = n;
  SWI4NB(&count, kOne);
  const bool written = VwritrC(unit, 1, &count, 1) == 0 && VwritrC(unit, 2, words.data(), n) == 0;
  return VcloseC(unit) == 0 && written;
}

}  // namespace tinio_impl

using namespace tinio_impl;

namespace {

// A channel holding the heights of the nodes as users see them (times the z factor).
int32_t scaled_heights(TinContext* tin, const std::string& file) {
  const int32_t ch = MEM_OpenChannel(file.c_str(), kTinModeNew, 4);
  if (ch < 0) return -1;
  for (int32_t k = 1; k <= tin->nodes; ++k) {
    float z = 0;
    TIN_GetZ(tin, k, &z);
    SWR4NG(&z, kOne);
    if (MEM_Put(ch, k, &z) != 0) {
      MEM_CloseChannel(ch, 2);
      return -1;
    }
  }
  return ch;
}

void scale_range(TinContext* tin) {
  float r[2];
  TIN_GetItem(tin, 7, r);
  tin->zmin = r[0];
  tin->zmax = r[1];
}

// A copy of the context's header record, for saving one that differs from it.
int32_t header_copy(TinContext* tin, const std::string& file) {
  const int32_t ch = MEM_OpenChannel(file.c_str(), kTinModeNew, kTinHeaderBytes);
  unsigned char record[kTinHeaderBytes];
  MEM_Get(tin->header, 1, record);
  if (ch > 0 && MEM_Put(ch, 1, record) != 0) {
    MEM_CloseChannel(ch, 2);
    return -1;
  }
  return ch;
}

SetFile channel_file(int32_t channel, const std::string& name, int32_t save_mode) {
  return SetFile{name, [channel, save_mode](const std::string& f) {
                   return MEM_SaveChannel(channel, f.c_str(), save_mode) == 0;
                 }};
}

}  // namespace

int32_t TIN_SaveTin(TinContext* tin, const char* path, const TinOption* options, int32_t count) {
  int32_t save_mode = 4;
  for (int32_t i = 0; options && i < count; ++i)
    if (options[i].code == kTinOptOpenMode && options[i].value == 3) save_mode = 1;
  if (tin) TIN_WriteHeader(tin);
  const std::string dir = TIN_DirPath(path);
  if (!tin) {
    if (!dir.empty() && (is_dir(dir) || dcreatC(dir.c_str()) == 0)) return 0;
    meschrC(dir.empty() ? (path ? path : "") : dir.c_str(), -1);
    say("TIN_SaveTin", 2, "Unable to create directory %1% ");
    return -2;
  }
  if (dir.empty()) {
    meschrC(path ? path : "", -1);
    say("TIN_SaveTin", 2, "Unable to create directory %1% ");
    return -2;
  }

  // The set, in the order the components are saved, in the codes of the current generation.
  struct Part {
    int32_t channel;
    TinPart part;
    int32_t cut;  // records kept, -1 for all
  };
  const Part parts[] = {{tin->tri_edges, TinPart::kTriEdges, tin->triangles},
                        {tin->tri_nodes, TinPart::kTriNodes, tin->triangles},
                        {tin->z, TinPart::kZ, tin->nodes},
                        {tin->xy, TinPart::kXY, tin->nodes},
                        {tin->header, TinPart::kHeader, -1},
                        {tin->hull, TinPart::kHull, -1}};
  std::vector<SetFile> files;
  std::vector<std::pair<int32_t, std::string>> saved;  // channels saved as they stand
  std::vector<int32_t> scratch;
  const std::string z_file = TIN_PartPath(dir, TIN_PartCode(TinPart::kZ, kTinVersion61));
  const bool scaled = tin->z_factor != 1.0f;
  const bool elsewhere = tin->mode == kTinModeNew || z_file != MEM_ChannelPath(tin->z);
  if (scaled && !elsewhere) {
    // In place: the heights become what users see, and the factor 1.0.
    std::vector<float> seen(static_cast<size_t>(tin->nodes));
    for (int32_t k = 1; k <= tin->nodes; ++k) TIN_GetZ(tin, k, &seen[static_cast<size_t>(k - 1)]);
    scale_range(tin);
    tin->z_factor = 1.0f;
    TIN_UsePlainHeights(tin);
    for (int32_t k = 1; k <= tin->nodes; ++k) TIN_PutZ(tin, k, &seen[static_cast<size_t>(k - 1)]);
    TIN_WriteHeader(tin);
  }
  int32_t status = 0;
  for (const Part& p : parts) {
    if (p.cut >= 0) MEM_ReSizeChannel(p.channel, p.cut);
    const std::string file = TIN_PartPath(dir, TIN_PartCode(p.part, kTinVersion61));
    int32_t ch = p.channel;
    if (scaled && elsewhere && (p.part == TinPart::kZ || p.part == TinPart::kHeader)) {
      // Elsewhere: a copy of the heights and of the header as users see them; the open TIN
      // keeps its raw heights and its factor.
      if (p.part == TinPart::kZ) {
        ch = scaled_heights(tin, file);
      } else {
        const float zmin = tin->zmin, zmax = tin->zmax;
        scale_range(tin);
        TIN_WriteHeader(tin);
        ch = header_copy(tin, file);
        tin->zmin = zmin;
        tin->zmax = zmax;
        TIN_WriteHeader(tin);
      }
      if (ch < 0) {
        status = -1;
        break;
      }
      scratch.push_back(ch);
    } else {
      saved.push_back({ch, file});
    }
    files.push_back(channel_file(ch, efile_of(file), save_mode));
  }
  const std::string mask_file = TIN_PartPath(dir, TIN_PartCode(TinPart::kMask, kTinVersion61));
  std::vector<std::string> drop;
  const int32_t n = tin->mask ? mask_prepare(tin) : 0;
  // A mask with no bit set is not written, and none that was there stays.
  if (n > 0) files.push_back({efile_of(mask_file), [tin, n](const std::string& f) { return write_mask_file(tin, n, f); }});
  else drop.push_back(efile_of(mask_file));
  if (status == 0) status = write_set(dir, files, drop);
  for (int32_t ch : scratch) MEM_CloseChannel(ch, 2);
  if (status == -2) {
    meschrC(dir.c_str(), -1);
    say("TIN_SaveTin", 2, "Unable to create directory %1% ");
  } else if (status < 0) {
    meschrC(dir.c_str(), -1);
    say("TIN_SaveTin", 2, "Cannot save Tin %1%");
  } else if (dir == tin->path) {
    // Saved in place: the channels are tied to the files just written, which hold them.
    for (const auto& [ch, file] : saved) MEM_SetChannelFile(ch, file.c_str());
    tin->generation = kTinVersion61;
    if (tin->mask_unit > 0) VcloseC(tin->mask_unit);
    tin->mask_unit = 0;
    tin->mask_attached = n > 0;
    if (n > 0) MEM_SetChannelFile(tin->mask, mask_file.c_str());
  }
  return status;
}

int32_t TIN_CreateMSK(const char* path, int32_t generation) {
  const std::string file = TIN_PartPath(TIN_DirPath(path), TIN_PartCode(TinPart::kMask, generation));
  int32_t unit = -1;
  if (!file.empty()) unit = is_file(file) ? VopenC(file.c_str(), kMaskMagic, 2) : VcreatC(file.c_str(), kMaskMagic);
  if (unit < 0) {
    say("TIN_CreateMSK", 2, "Cannot create Tin MSK file");
    return -1;
  }
  return unit;
}

// Private directories under temporary names, for datasets being built.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "mobase/dirs.h"
#include "mobase/fault.h"
#include "mobase/intr.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/temps.h"

std::string BASE_MakeTempDir(const std::string& dir, const std::string& stem) {
  int err = EEXIST;
  for (int tries = 0; tries < 16 && err == EEXIST; ++tries) {
    // Registered before it exists, so that an immediate end at any moment removes it.
    std::string name = BASE_TempName(dir, stem, "tmp");
    BASE_TempAdd(name);
    if (::mkdir(name.c_str(), 0700) == 0) return name;
    err = errno;
    BASE_TempDrop(name);
  }
  errno = err;
  return {};
}

namespace {

void moved_cause(const std::string& fresh, const std::string& place, int err) {
  const std::string text = place + ": " + std::strerror(err) + " (the new one stays at " + fresh + ")";
  mescauseC(text.c_str());
}

}  // namespace

int32_t BASE_PutDirInPlace(const std::string& fresh, const std::string& place) {
  if (FaultInject(FaultKind::kRename)) {
    moved_cause(fresh, place, EIO);
    return -1;
  }
  struct stat st;
  if (::lstat(place.c_str(), &st) != 0) {
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, place.c_str(), RENAME_NOREPLACE) != 0) {
      const int e = errno;
      // File systems without the flag: the name was free a moment ago.
      if ((e != EINVAL && e != ENOSYS) || ::rename(fresh.c_str(), place.c_str()) != 0) {
        moved_cause(fresh, place, e);
        return -1;
      }
    }
    BASE_TempDrop(fresh);
    return 0;
  }
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, place.c_str(), RENAME_EXCHANGE) == 0) {
    // The old tree is under the temporary name now.
    ddeletC(fresh.c_str());
    BASE_TempDrop(fresh);
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    moved_cause(fresh, place, errno);
    return -1;
  }
  // The aside name records its owner: should the process end between the two moves, the next
  // one that opens the workspace puts the old directory back.
  const std::string aside = BASE_TempName(edir_of(place), efile_of(place), "old");
  BASE_DeferInterrupts(1);
  int err = 0;
  if (::rename(place.c_str(), aside.c_str()) != 0) {
    err = errno;
  } else if (::rename(fresh.c_str(), place.c_str()) != 0) {
    err = errno;
    ::rename(aside.c_str(), place.c_str());
  }
  BASE_DeferInterrupts(-1);
  if (err != 0) {
    moved_cause(fresh, place, err);
    return -1;
  }
  BASE_TempDrop(fresh);
  ddeletC(aside.c_str());
  return 0;
}

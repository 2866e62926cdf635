// Private directories under temporary names, for datasets being built.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "mobase/intr.h"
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

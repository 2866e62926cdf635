// The installation tree: $ZEMHOME, or the tree installed beside the command programs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/path.h"
#include "internal.h"

namespace mobase_impl {

namespace {

std::string own_directory() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

using base::is_dir;

}  // namespace

std::string zem_home() {
  const char* home = std::getenv("ZEMHOME");
  if (home && *home) return home;
  // The programs live in <tree>/bin (ZEMBIN, else this program's directory); the installation
  // tree is <tree>/zemhome beside it.
  const char* bin = std::getenv("ZEMBIN");
  std::string dir = bin && *bin ? std::string(bin) : own_directory();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty()) return {};
  size_t slash = dir.rfind('/');
  std::string tree = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : dir.substr(0, slash));
  std::string beside = (tree == "/" ? std::string() : tree) + "/zemhome";
  return is_dir(beside) ? beside : std::string();
}

std::string programs_directory() {
  const char* bin = std::getenv("ZEMBIN");
  std::string dir = bin && *bin ? std::string(bin) : own_directory();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace mobase_impl

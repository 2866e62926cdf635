// File-name services: name parts, installation directories under ZEMHOME, file date words.
#include "mobase/names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/path.h"
#include "internal.h"
#include "names_impl.h"

namespace {

// Splits and joins file names, resolves installation names and condenses a file's state into one
// word. The text calls copy or view the trimmed input field, compute the result and write it to a
// fixed-length output field; ESUB and EJOIN go through put, which blanks the field when the text
// is too long. installation_name may leave the program marker in a path, and ESUB replaces it with
// a program name. STATF works apart from these and reads the file system.
constexpr char kProgramMarker[] = "@PROG@";

// An absolute name wins over the directory, and an empty part yields the other one. A slash is
// added only when the directory does not already end in one.
std::string joined(const std::string& dir, const std::string& name) {
  if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
  if (name.empty()) return dir;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Sets the field to the text when it fits, else blanks it; true when it fitted.
bool put(Fstr out, const std::string& text) {
  bool fits = static_cast<int32_t>(text.size()) <= out.len();
  out.set(fits ? std::string_view(text) : std::string_view());
  return fits;
}

// Returns 0 when there is no slash, so the whole name is the entry; for "a/b.c" it returns 2.
size_t entry_start(std::string_view name) {
  size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// FNV-1a over some bytes, continuing from h.
uint32_t fnv(uint32_t h, const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

}  // namespace

namespace mobase_impl {

// The return value tells whether the kind is known, not whether a path was found: a known kind
// without its base directory gives true and an empty full.
bool installation_name(const std::string& name, int32_t kind, std::string& full) {
  if (kind == kNamePrograms) {
    const std::string dir = programs_directory();
    full = dir.empty() ? std::string() : joined(base::absolute(dir), name);
    return true;
  }
  const char* sub = nullptr;
  switch (kind) {
    case kNameStation: sub = "qex/station"; break;
    case kNameTools: sub = "qex/atool"; break;
    // The marker stays in the result as plain text until a caller substitutes it.
    case kNameProgramTools: sub = "qex/atool/@PROG@"; break;
    case kNameStartup: sub = "qex/startup"; break;
    case kNameSiteStartup: sub = "qex/startup/site"; break;
    case kNameTemplates: sub = "etc/templates"; break;
    case kNameParameters: sub = "etc"; break;
    case kNameSymbols: sub = "etc/symbols"; break;
    default: return false;
  }
  full.clear();
  const std::string home = zem_home();
  if (home.empty()) return true;
  // The subdirectory is joined to the home directory and made absolute before the name is added,
  // so an absolute name replaces the whole path.
  full = joined(base::absolute(joined(home, sub)), name);
  return true;
}

}  // namespace mobase_impl

void ESUB(Fstr text, Fstr program, Fstr out, int32_t& status) {
  std::string prog(program.trim());
  for (char& c : prog) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string t(text.trim());
  std::string result;
  size_t i = 0;
  // The size of the marker array includes its terminator, hence the minus 1. In "qex/atool/@PROG@"
  // the marker is found at 10 and the search resumes at 16; inserted program text is not searched
  // again.
  for (size_t j; (j = t.find(kProgramMarker, i)) != std::string::npos; i = j + sizeof kProgramMarker - 1)
    result += t.substr(i, j - i) + prog;
  result += t.substr(i);
  status = put(out, result) ? 0 : -1;
}

void EDIR(Fstr name, Fstr dir) {
  std::string_view n = name.trim();
  size_t slash = n.rfind('/');
  if (slash == std::string_view::npos) {
    dir.clear();
    return;
  }
  // A slash at position 0 is the root itself, so "/a" gives "/" rather than an empty directory.
  dir.set(slash == 0 ? std::string_view("/") : n.substr(0, slash));
}

void EFILE(Fstr name, Fstr entry) {
  std::string_view n = name.trim();
  entry.set(n.substr(entry_start(n)));
}

// Unlike EDIR, a path without a slash gives ".", which can be used directly as a directory.
std::string edir_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string efile_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void EEXTSN(Fstr name, Fstr ext) {
  std::string_view n = name.trim();
  std::string_view e = n.substr(entry_start(n));
  size_t dot = e.rfind('.');
  // The extension keeps its dot: "x.tar.gz" gives ".gz". A leading dot marks a hidden name, so
  // ".profile" has no extension, and dots in directory names are not looked at.
  ext.set(dot == std::string_view::npos || dot == 0 ? std::string_view() : e.substr(dot));
}

void EEXTND(Fstr name, Fstr extension, int32_t& status) {
  status = 0;
  std::string n(name.trim());
  std::string_view e = std::string_view(n).substr(entry_start(n));
  std::string_view x = extension.trim();
  size_t dot = e.rfind('.');
  // A name that already has an extension is left alone with status 0, and a trailing dot counts as
  // one. The extension is passed without its dot, since the dot is added below.
  if (n.empty() || x.empty() || (dot != std::string_view::npos && dot != 0)) return;
  const std::string full = n + "." + std::string(x);
  // The length is checked before the field is set, so on -1 the name keeps its old text.
  if (static_cast<int32_t>(full.size()) > name.len()) {
    status = -1;
    return;
  }
  name.set(full);
}

void EJOIN(Fstr dir, Fstr name, Fstr out, int32_t& status) {
  status = put(out, joined(std::string(dir.trim()), std::string(name.trim()))) ? 0 : -1;
}

void CHRFLW(Fstr) {}

// The word is a hash to compare for equality, not a time: it may be negative or 0, so success must
// be read from status. Failures leave date at 0 and status at -1.
void STATF(Fstr name, int32_t& date, int32_t& status) {
  date = 0;
  status = -1;
  std::string n(name.trim());
  struct stat st {};
  if (n.empty() || ::stat(n.c_str(), &st) != 0) return;
  // The starting value and the multiplier in fnv are the standard 32-bit FNV-1a constants;
  // changing the order of the fields below would change every word.
  uint32_t h = 2166136261u;
  h = fnv(h, &st.st_mtim.tv_sec, sizeof st.st_mtim.tv_sec);
  h = fnv(h, &st.st_mtim.tv_nsec, sizeof st.st_mtim.tv_nsec);
  h = fnv(h, &st.st_ctim.tv_sec, sizeof st.st_ctim.tv_sec);
  h = fnv(h, &st.st_ctim.tv_nsec, sizeof st.st_ctim.tv_nsec);
  h = fnv(h, &st.st_size, sizeof st.st_size);
  h = fnv(h, &st.st_ino, sizeof st.st_ino);
  h = fnv(h, &st.st_dev, sizeof st.st_dev);
  // The file-system clock advances in ticks, so two rewrites within one tick can leave the
  // same time stamps. A file changed in the last two seconds therefore adds its content to the
  // word; an older file's next rewrite is sure to carry a later time stamp.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A time stamp in the future also passes this test, so such a file is read as well.
  if (S_ISREG(st.st_mode) && now.tv_sec - st.st_mtim.tv_sec < 2) {
    int fd = ::open(n.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buf[65536];
    for (ssize_t got; (got = ::read(fd, buf, sizeof buf)) != 0;) {
      if (got < 0) {
        // A read interrupted by a signal is retried; other errors give up rather than return a
        // hash of partial content.
        if (errno == EINTR) continue;
        ::close(fd);
        return;
      }
      h = fnv(h, buf, static_cast<size_t>(got));
    }
    ::close(fd);
  }
  date = static_cast<int32_t>(h);
  status = 0;
}

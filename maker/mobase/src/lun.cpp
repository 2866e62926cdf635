// Logical units: the unit pool, "(A)" text records on POSIX files, file and directory tests,
// full names and the table of open files.
#include "mobase/lun.h"

#include "mobase/mes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/path.h"
#include "idxname.h"
#include "mobase/fault.h"
#include "names_impl.h"
#include "units.h"
#include "wsnames_impl.h"

namespace mobase_impl {

UnitPool& unit_pool() {
  static UnitPool p;
  return p;
}

// Hands out the lowest free unit, from 1 to kMaxUnit, so slot 0 stays unused. The entry is reset
// before it is marked taken, so no name or release routine of an earlier holder survives. With no
// unit free the result is -1.
int32_t take_unit() {
  UnitPool& p = unit_pool();
  for (int32_t u = 1; u <= kMaxUnit; ++u) {
    if (!p.units[u].taken) {
      p.units[u] = UnitEntry{};
      p.units[u].taken = true;
      return u;
    }
  }
  return -1;
}

void give_unit(int32_t unit) {
  if (!unit_taken(unit)) return;
  UnitEntry& e = unit_pool().units[unit];
  // The release routine runs before the entry is wiped, since the wipe drops the pointer to it.
  // For a unit opened by MOPEN it is close_text.
  if (e.release) e.release(unit);
  e = UnitEntry{};
}

}  // namespace mobase_impl

using namespace mobase_impl;

namespace {

// A text file open on a unit.
struct TextFile {
  FILE* f = nullptr;
  bool reading = false;
};

// Text files by unit, the reading buffer, and the table of open files.
struct TextBlock {
  TextFile files[kMaxUnit + 1];
  // One getline buffer serves all units: getline allocates and grows it, hence the free() in the
  // destructor. Its content lasts only until the next MREADA on any unit.
  char* line = nullptr;
  size_t cap = 0;
  struct Open {
    std::string owner, name;
    int32_t access, unit;
  };
  std::vector<Open> open;
  ~TextBlock() { std::free(line); }
};

TextBlock& text() {
  static TextBlock t;
  return t;
}

// Closes the stream if there is one and empties the slot. The pool entry is left alone, so the
// unit stays taken.
void close_text(int32_t unit) {
  TextFile& t = text().files[unit];
  if (t.f) std::fclose(t.f);
  t = TextFile{};
}

// The text file open on a unit, or null.
TextFile* text_file(int32_t unit) {
  if (!unit_taken(unit)) return nullptr;
  TextFile& t = text().files[unit];
  return t.f ? &t : nullptr;
}

std::string name_of(Fstr name) { return std::string(name.trim()); }

}  // namespace

void LUNGET(int32_t& unit) { unit = take_unit(); }

void LUNGIV(const int32_t& unit) { give_unit(unit); }

void MOPEN(const int32_t& unit, Fstr name, const int32_t& mode, int32_t& status) {
  // Failure is assumed first, so every early return below reports -1.
  status = -1;
  if (!unit_taken(unit)) return;
  UnitEntry& e = unit_pool().units[unit];
  if (e.release && e.release != close_text) return;  // a scratch unit or a record file
  std::string n = name_of(name);
  if (n.empty()) return;
  int flags;
  const char* how;
  switch (mode) {
    case 1: flags = O_RDONLY; how = "r"; break;
    case 2: flags = O_WRONLY | O_APPEND; how = "a"; break;
    case 3: flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW; how = "w"; break;
    case 4: flags = O_WRONLY | O_APPEND | O_CREAT; how = "a"; break;
    default: return;
  }
  // A file still open on the unit is closed before the new one is opened, so a unit holds one text
  // file at most.
  close_text(unit);
  int fd = ::open(n.c_str(), flags | O_CLOEXEC, 0666);  // the umask decides
  if (fd < 0) return;
  struct stat st;
  // Opening a directory with O_RDONLY succeeds, so mode 1 needs this test to refuse one.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return;
  }
  // On success the stream owns the descriptor and fclose closes it; on failure it must be closed
  // here.
  FILE* f = ::fdopen(fd, how);
  if (!f) {
    ::close(fd);
    return;
  }
  text().files[unit] = TextFile{f, mode == 1};
  e.name = n;
  // This makes give_unit close the file, and lets a later MOPEN recognise the unit as a text unit
  // it may reopen.
  e.release = close_text;
  status = 0;
}

// The unit remains taken and can be opened again; LUNGIV is what returns it to the pool.
void MCLOSE(const int32_t& unit) {
  if (!text_file(unit)) return;
  close_text(unit);
  UnitEntry& e = unit_pool().units[unit];
  e.name.clear();
  e.release = nullptr;
}

void MREADA(const int32_t& unit, Fstr line, int32_t& length, int32_t& status) {
  length = 0;
  TextFile* t = text_file(unit);
  if (!t || !t->reading) {
    status = 1;
    return;
  }
  TextBlock& b = text();
  if (FaultInject(FaultKind::kRead)) {
    status = 1;
    line.clear();
    return;
  }
  ssize_t n = ::getline(&b.line, &b.cap, t->f);
  if (n < 0) {
    // getline gives -1 both at the end and on an error; ferror tells them apart, as status -1 or
    // 1.
    status = std::ferror(t->f) ? 1 : -1;
    line.clear();
    return;
  }
  // Drops the newline, then at most one carriage return: "ab\r\n" comes back as 4 bytes and leaves
  // 2.
  if (n > 0 && b.line[n - 1] == '\n') --n;
  if (n > 0 && b.line[n - 1] == '\r') --n;
  line.set(std::string_view(b.line, static_cast<size_t>(n)));
  // The length never exceeds the field: a line of 100 bytes read into a field of 80 reports 80.
  length = n < line.len() ? static_cast<int32_t>(n) : line.len();
  status = 0;
}

void MWRITA(const int32_t& unit, Fstr text_in, const int32_t& n, int32_t& status) {
  status = -1;
  TextFile* t = text_file(unit);
  if (!t || t->reading) return;
  // The count is held between 0 and the field's length; 0 or a negative count writes an empty
  // line.
  size_t len = n < 0 ? 0 : static_cast<size_t>(n < text_in.len() ? n : text_in.len());
  if (len && fault_fwrite(text_in.data(), 1, len, t->f) != len) return;
  if (std::fputc('\n', t->f) == EOF) return;
  status = 0;
}

void MREWND(const int32_t& unit) {
  // rewind also clears the end and error marks, so MREADA can read again after meeting the end.
  if (TextFile* t = text_file(unit)) std::rewind(t->f);
}

void MUNAME(const int32_t& unit, Fstr name) {
  name.set(unit_taken(unit) ? std::string_view(unit_pool().units[unit].name) : std::string_view());
}

void AEXIST(Fstr name, int32_t& status) {
  struct stat st;
  std::string n = name_of(name);
  // stat follows links, so a link whose target is gone counts as absent, while a directory counts
  // as present.
  status = (!n.empty() && ::stat(n.c_str(), &st) == 0) ? 0 : -1;
}

void MEXIST(Fstr name, int32_t& status) { AEXIST(name, status); }

void DEXIST(Fstr name, int32_t& status) { status = base::is_dir(name_of(name)) ? 0 : -1; }

void ADELET(Fstr name, int32_t& status) {
  std::string n = name_of(name);
  status = (!n.empty() && ::unlink(n.c_str()) == 0) ? 0 : -1;
}

void SETACL(Fstr name, int32_t& status) {
  status = -1;
  std::string n = name_of(name);
  struct stat st;
  // lstat does not follow links, so a symbolic link is refused like anything else that is not a
  // regular file. A mode of 0755 then becomes 0644, and 0644 needs no chmod.
  if (n.empty() || ::lstat(n.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Keep the read and write bits the file was created with; drop execute and set-id bits.
  if ((st.st_mode & 07111) && ::chmod(n.c_str(), st.st_mode & 0666) != 0) return;
  status = 0;
}

// The kinds are tried in order: index files, full and workspace names, then installation names. A
// kind none of them knows gives the name back trimmed, except -17, which gives the absolute path.
void ANAME(Fstr name, Fstr full, const int32_t& kind) {
  if (std::string idx; mobase_impl::index_name(std::string(name.trim()), "", kind, idx)) {
    full.set(static_cast<int32_t>(idx.size()) <= full.len() ? std::string_view(idx) : std::string_view());
    return;
  }
  // Full names of kind 0 and the files named by the workspace naming service.
  if (std::string p; kind == mobase_impl::kNameFull || mobase_impl::workspace_name(name_of(name), kind, p)) {
    // For kNameFull the test above stops before workspace_name is called, so p is still empty and
    // is filled here.
    if (kind == mobase_impl::kNameFull) p = mobase_impl::full_path(name_of(name));
    full.set(static_cast<int32_t>(p.size()) <= full.len() ? std::string_view(p) : std::string_view());
    return;
  }
  if (kind != -17) {
    std::string dir;
    if (installation_name(name_of(name), kind, dir)) {
      full.set(static_cast<int32_t>(dir.size()) <= full.len() ? std::string_view(dir) : std::string_view());
      return;
    }
    full.set(name.trim());
    return;
  }
  std::string n = name_of(name);
  if (n.empty()) {
    full.clear();
    return;
  }
  std::string p = base::absolute(n);
  // A full name that does not fit is no name at all: never a cut path.
  full.set(static_cast<int32_t>(p.size()) <= full.len() ? std::string_view(p) : std::string_view());
}

void ISOPENFILE(Fstr owner, Fstr name, const int32_t& access, const int32_t&, const int32_t& unit) {
  // This only records an entry; nothing is opened, and repeated calls add repeated entries.
  text().open.push_back({name_of(owner), name_of(name), access, unit});
}

void ISCLOSEDFILE(Fstr owner, Fstr name, const int32_t& unit) {
  auto& open = text().open;
  std::string o = name_of(owner), n = name_of(name);
  // A match on owner and unit wins even if the name differs; owner and name are tried only when no
  // unit matches. One entry goes per call, and the return follows at once because erase
  // invalidates the iterator.
  for (auto it = open.begin(); it != open.end(); ++it) {
    if (it->owner == o && it->unit == unit) {
      open.erase(it);
      return;
    }
  }
  for (auto it = open.begin(); it != open.end(); ++it) {
    if (it->owner == o && it->name == n) {
      open.erase(it);
      return;
    }
  }
}

// Counts the entries recorded by ISOPENFILE, not the files opened through MOPEN.
int32_t OPENFILES() { return static_cast<int32_t>(text().open.size()); }

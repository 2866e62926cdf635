// Finding files along the search paths, replacing a search path, and file-type extensions.
#include <string>
#include <vector>

#include "base/path.h"
#include "mobase/chr.h"
#include "mobase/edit.h"
#include "mobase/lun.h"
#include "mobase/names.h"
#include "qex/line.h"
#include "qex/qexmsg.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"

namespace qex {

namespace {

constexpr int32_t kDirWidth = 128;

// Anything but a directory counts (a FIFO or a device too, so not base::is_file, which wants a
// regular file); links are followed.
bool is_file(const std::string& name) {
  return base::exists(name, base::Links::follow) && !base::is_dir(name);
}

bool is_directory(Fstr name) {
  int32_t st = -1;
  DEXIST(name, st);
  return st == 0;
}

// A path-3 directory with the program's name in place of its marker.
std::string substituted(std::string_view dir) {
  Ftext<kDirWidth> out;
  int32_t st = 0;
  ESUB(Fstr(dir), line_block.program, out, st);
  return st == 0 ? out.str() : std::string();
}

void append(SearchPath& p, const std::string& dir) {
  if (dir.empty() || p.count >= kPathMax) return;
  for (int32_t i = 0; i < p.count; ++i)
    if (strview(p.dir[static_cast<size_t>(i)]) == dir) return;
  p.dir[static_cast<size_t>(p.count++)] = strmak(Fstr(dir), static_cast<int32_t>(dir.size()));
}

}  // namespace

void QEXREX(Fstr result, const int32_t& type) {
  const char* ext = nullptr;
  switch (type) {
    case -2: ext = ".emf"; break;
    case -1: ext = ".eqf"; break;
    case 1: ext = ".qex"; break;
    case 2: ext = ".menu"; break;
    case 3: ext = ".exe"; break;
    case 4: ext = ".wat"; break;
    case 5: ext = ".icon"; break;
    default: QEXMSG(3, Fstr("Invalid FILTYP (QEXREX)"));
  }
  result.set(ext);
}

void SRCADX(Fstr name, const int32_t& type) {
  Ftext<8> ext;
  QEXREX(ext, type);
  std::string full = name.str() + ext.str();
  // A name that cannot take the extension is left as it is.
  if (static_cast<int32_t>(full.size()) <= name.len()) name.set(full);
}

void SRCFND(Fstr result, Fstr name, const int32_t& type) {
  int32_t filetype = 0, path = 0;
  switch (type) {
    case 1:
    case 3:
    case 4: filetype = 1; path = type; break;
    case 2: filetype = 2; path = 2; break;
    case 5: filetype = 5; path = 2; break;
    default: QEXMSG(3, Fstr("Invalid type (SRCFND)"));
  }
  result.clear();
  if (name.blank()) return;
  Ftext<32> ext;
  EEXTSN(name, ext);
  bool add = Fstr(ext).blank();

  std::vector<std::string> candidates;
  if (type == 1 || type == 2 || type == 5) {
    Ftext<kDirWidth> full;
    ANAME(name, full, -17);
    if (!Fstr(full).blank()) candidates.push_back(full.str());
  }
  const SearchPath& p = source_block.paths[static_cast<size_t>(path - 1)];
  for (int32_t i = 0; i < p.count; ++i) {
    std::string dir(strview(p.dir[static_cast<size_t>(i)]));
    if (path == 3) dir = substituted(dir);
    Ftext<kDirWidth> cand;
    int32_t st = 0;
    EJOIN(Fstr(dir), name, cand, st);
    if (st != 0) continue;
    CHRFLW(cand);
    candidates.push_back(cand.str());
  }

  std::vector<std::string> variants;
  if (add) {
    Ftext<8> x;
    if (filetype == 1 || filetype == 2) {
      QEXREX(x, -filetype);
      variants.push_back(x.str());
    }
    QEXREX(x, filetype);
    variants.push_back(x.str());
  }
  variants.push_back("");
  for (const std::string& c : candidates) {
    for (const std::string& v : variants) {
      std::string f = c + v;
      if (static_cast<int32_t>(f.size()) <= result.len() && is_file(f)) {
        result.set(f);
        return;
      }
    }
  }
}

void QEXFND(Fstr result, Fstr name, const int32_t& type) {
  Ftext<kDirWidth> r;
  SRCFND(r, name, type);
  result.set(r.trim());
}

void SRCFNS(Fstr name, const int32_t& type, Fstr full) {
  Ftext<kDirWidth> r;
  SRCFND(r, name, type);
  full.set(r.trim());
}

void SRCPTH(const int32_t& type, Fstr list, int32_t& status) {
  if (type < 1 || type > kPathTypes) QEXMSG(3, Fstr("Invalid TYPE (SRCPTH)"));
  std::vector<char> words(static_cast<size_t>(kPathUser) * kDirWidth);
  int32_t count = 0, st = 0;
  CHRTKN(list, kPathUser, words.data(), kDirWidth, count, st);
  if (st != 0) {
    status = st;
    return;
  }
  SearchPath& p = source_block.paths[static_cast<size_t>(type - 1)];
  for (int32_t i = 0; i < p.count; ++i) strrel(p.dir[static_cast<size_t>(i)]);
  p = SearchPath{};
  for (int32_t i = 0; i < count; ++i) {
    Fstr word(words.data() + static_cast<ptrdiff_t>(i) * kDirWidth, kDirWidth);
    // A NUL byte ends the name for the file system: the name would read as the current
    // directory (or another one), not as the directory written.
    if (word.trim().find('\0') != std::string_view::npos) {
      std::string shown;
      for (char c : word.trim()) shown += c == '\0' ? std::string("^@") : std::string(1, c);
      queue_value(shown);
      QEXMSG(1, Fstr("Directory %1% does not exist"));
      continue;
    }
    Ftext<kDirWidth> full;
    ANAME(word, full, -17);
    // A tool directory names the program by its marker: its existence is that of the
    // directory of this program.
    std::string probe = type == 3 ? substituted(full.trim()) : full.str();
    if (Fstr(full).blank() || !is_directory(Fstr(probe))) {
      queue_value(word.trim());
      QEXMSG(1, Fstr("Directory %1% does not exist"));
      continue;
    }
    append(p, full.str());
  }
  // The installation directories close paths 3 and 4, whether they exist or not.
  int32_t kinds[2] = {0, 0};
  if (type == 3) {
    kinds[0] = kNameProgramTools;
    kinds[1] = kNameTools;
  } else if (type == 4) {
    kinds[0] = kNameSiteStartup;
    kinds[1] = kNameStartup;
  }
  for (int32_t k : kinds) {
    if (k == 0) continue;
    Ftext<kDirWidth> dir;
    ANAME(Fstr(""), dir, k);
    append(p, dir.str());
  }
  status = 0;
}

}  // namespace qex

// File listings into the string list, and the sort of its names (the tool listing and the
// file-list functions).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "mobase/lun.h"
#include "mobase/names.h"
#include "mobase/srt.h"
#include "mobase/tok.h"
#include "qex/hooks.h"
#include "qex/strlist.h"

namespace qex {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kNameWords = kListWidth / 4;  // a name of the list as sort record
constexpr int32_t kSortArea = 32000;              // words of the sort's work area
constexpr int32_t kExistsCode = 60, kExistsOption = 3;

// The sort's progress: the next name handed out and the names written back.
struct ListSortBlock {
  int32_t next = 0;
  int32_t written = 0;
};
ListSortBlock lstsrt;

}  // namespace

void FUNLFI(Fstr pattern, Fstr directory, const int32_t& kind, const int32_t& names_only, int32_t& count,
            int32_t& width, int32_t& status) {
  if (kind == 4) {
    LSTDRV(count);
    width = std::max(width, 3);
    status = 0;
    return;
  }
  int32_t st = -1;
  if (!directory.blank()) DEXIST(directory, st);
  if (st != 0) {
    status = -14;
    return;
  }
  const std::string dir(directory.trim());
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    status = -12;
    return;
  }
  const int32_t type_wanted = kind == 3 ? 2 : kind;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      status = -13;
      return;
    }
    std::error_code tec;
    const int32_t type = it->is_directory(tec) ? 2 : it->is_regular_file(tec) ? 1 : 0;
    if (type != type_wanted) continue;
    std::string name = it->path().filename().string();
    if (CHRMWD(pattern, Fstr(name)) != 0) continue;
    if (kind == 3) {
      Ftext<256> joined;
      int32_t jst = 0;
      EJOIN(directory, Fstr(name), joined, jst);
      if (jst != 0 || hooks.exists(kExistsCode, joined, kExistsOption) == 0) continue;
    }
    if (names_only) {
      Ftext<32> ext;
      EEXTSN(Fstr(name), ext);
      name.resize(name.size() - static_cast<size_t>(Fstr(ext).lenchr()));
    }
    ++count;
    const int32_t n = static_cast<int32_t>(name.size());
    LSTSET(Fstr(name), count, n);
    width = std::max(width, std::min(n, kListWidth));
  }
  status = 0;
}

void FUNSRT() {
  StringList& l = string_list;
  if (l.count <= 1) return;
  lstsrt.next = 1;
  lstsrt.written = 0;
  const int32_t reclen = kNameWords;
  const int32_t memrecs = (kSortArea - reclen) / reclen;
  int32_t st = 0;
  SRTFIL(FUNSR1, FUNSC1, FUNSW1, reclen, memrecs, st);
  if (st != 0) return;  // nothing was written back: the list stays as it was
  l.keep(lstsrt.written);
}

void FUNSR1(int32_t* record, int32_t& end) {
  if (lstsrt.next > string_list.count) {
    end = 1;
    return;
  }
  string_list.padded(lstsrt.next, reinterpret_cast<char*>(record));
  ++lstsrt.next;
  end = 0;
}

int32_t FUNSC1(const int32_t* a, const int32_t* b) {
  int c = std::memcmp(a, b, kListWidth);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void FUNSW1(const int32_t* record) {
  // The sort has read every entry before it writes: entries are written back in place.
  StringList& l = string_list;
  const char* text = reinterpret_cast<const char*>(record);
  if (lstsrt.written > 0) {
    char last[kListWidth];
    l.padded(lstsrt.written, last);
    if (std::memcmp(last, text, kListWidth) == 0) return;
  }
  ++lstsrt.written;
  l.put(lstsrt.written, std::string_view(text, kListWidth));
}

int32_t FUNSOK(Fstr) { return 1; }

}  // namespace qex

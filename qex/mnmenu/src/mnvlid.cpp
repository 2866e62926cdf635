// The header line of a menu file: its kind, and the kinds that stand in for each other.
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "qex/mnfile.h"

namespace qex {

namespace {

// Indexed by type code minus 1, so code 3 names a matrix menu.
constexpr const char* kKindNames[] = {"pulldown", "sidebar", "matrix",    "key",
                                      "tablet",   "digitizer", "form",    "new pulldown"};

bool stands_in(int32_t found, int32_t wanted) {
  if (found == wanted) return true;
  auto pair = [&](int32_t a, int32_t b) { return (found == a && wanted == b) || (found == b && wanted == a); };
  // A new pulldown (8) stands in for no other kind.
  return pair(kMenuPulldown, kMenuSidebar) || pair(kMenuTablet, kMenuDigitizer);
}

// Every failing path ends here with the file closed, so the caller must not read from or close the
// handle again.
void fail(const int32_t& handle, int32_t& status, int32_t code) {
  MNCLOS(handle);
  status = code;
}

}  // namespace

std::string menu_kind_name(int32_t kind) {
  return kind >= 1 && kind <= 8 ? std::string(kKindNames[kind - 1]) : std::string();
}

// On success the file stays open just after its header line. Status is then the type code (1 to 8)
// when kind is 0, and 0 when the asked kind matches; -10 means a bad header, -3 another kind of
// menu.
void MNVLID(const int32_t& handle, Fstr file, const int32_t& kind, int32_t& status) {
  Ftext<kMenuHeaderWidth> line;
  int32_t counter = 0, error = 0, end = 0;
  MNREAD(handle, counter, error, end, line);
  auto name_file = [&] { MESCHR(file, file.lenchr(), 0); };
  // MNREAD skips comment lines, so a file holding nothing else also counts as empty.
  if (error != 0 || end != 0) {
    name_file();
    NONFTL(Fstr(error != 0 ? "Invalid menu header in file %1%" : "Menu file %1% is empty"), -1);
    fail(handle, status, -10);
    return;
  }
  std::vector<std::string> words;
  menu_words(line, 2, words);
  // A blank header line yields no words and leaves st at -1, so it is refused like a first word
  // that is not a number.
  int32_t code = 0, st = -1;
  if (!words.empty()) DECINT(Fstr(words[0]), static_cast<int32_t>(words[0].size()), code, st);
  if (st != 0) {
    name_file();
    NONFTL(Fstr("Invalid menu header in file %1%"), -1);
    fail(handle, status, -10);
    return;
  }
  if (code < 1 || code > 8) {
    // The inserts fill the message in call order: here the code is %1% and the file %2%, so MESINT
    // must come before name_file.
    MESINT(code);
    name_file();
    NONFTL(Fstr("Menu header type code %1% is not a valid menu type (menu %2%)"), -1);
    fail(handle, status, -10);
    return;
  }
  if (kind == 0) {
    status = code;
    return;
  }
  if (stands_in(code, kind)) {
    status = 0;
    return;
  }
  name_file();
  const std::string found = menu_kind_name(code), wanted = menu_kind_name(kind);
  MESCHR(Fstr(found), static_cast<int32_t>(found.size()), 0);
  MESCHR(Fstr(wanted), static_cast<int32_t>(wanted.size()), 0);
  NONFTL(Fstr("Menu file %1% contains a %2% menu./&It does not contain a %3% menu."), -1);
  fail(handle, status, -3);
}

}  // namespace qex

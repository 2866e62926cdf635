// Path parts of the function library: the entry without its extension, an added extension,
// the current directory.
#include <unistd.h>

#include <string>
#include <vector>

#include "mobase/names.h"

// Splits and builds path texts in fixed-length fields: the last component without its extension, a
// name with an extension added, and the current directory.
void ENAME(Fstr name, Fstr entry) {
  std::string_view n = name.trim();
  const size_t slash = n.rfind('/');
  std::string_view e = slash == std::string_view::npos ? n : n.substr(slash + 1);
  const size_t dot = e.rfind('.');
  // A leading dot starts no extension: .profile stays whole, while a.b.c gives a.b.
  entry.set(dot == std::string_view::npos || dot == 0 ? e : e.substr(0, dot));
}

void EEXTND(Fstr name, Fstr ext, Fstr out, int32_t& status) {
  std::string text(name.trim());
  std::string_view e = ext.trim();
  while (!e.empty() && e.front() == ' ') e.remove_prefix(1);
  if (!e.empty()) {
    if (e.front() != '.') text += '.';
    text += e;
  }
  // A name that does not fit is refused whole, since a cut path could name another file.
  if (static_cast<int32_t>(text.size()) > out.len()) {
    out.clear();
    status = -1;
    return;
  }
  out.set(text);
  status = 0;
}

void ECWD(Fstr dir) {
  std::vector<char> b(4096);
  if (!::getcwd(b.data(), b.size()) || static_cast<int32_t>(std::char_traits<char>::length(b.data())) > dir.len()) {
    dir.clear();
    return;
  }
  dir.set(b.data());
}

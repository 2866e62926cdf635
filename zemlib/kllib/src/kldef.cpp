// Kelvarn database definitions: the definition file and its reader.
#include "kllib/kldef.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "mobase/maplib.h"
#include "mobase/textfn.h"

namespace {

// The definition record of the last read.
KlDbRec kldbrec;

constexpr const char* kKeywords[] = {"LOCATION", "NODE", "DATABASE#", "CHARACTER-SET",
                                     "TIMEOUT",  "EXTENDED", "POSIX", "USER"};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Copies a value into a field of `cap` bytes (NUL included): false when it does not fit.
bool put(char* field, size_t cap, const std::string& value) {
  if (value.size() >= cap) return false;
  std::memcpy(field, value.c_str(), value.size() + 1);
  return true;
}

// The first two blank-separated tokens of a line (either may come back empty).
void tokens(const std::string& line, std::string& first, std::string& second) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  size_t i = 0;
  auto next = [&](std::string& out) {
    while (i < line.size() && blank(line[i])) ++i;
    const size_t from = i;
    while (i < line.size() && !blank(line[i])) ++i;
    out.assign(line, from, i - from);
  };
  next(first);
  next(second);
}

// A whole number of the value's form: digits with an optional sign, nothing after them.
template <typename T>
bool whole(const std::string& s, T& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  if (b == e || *b == '+' || (*b == '-' && std::is_unsigned_v<T>)) return false;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// Reads one line (its newline dropped) of any length; false at the end of the file.
bool read_line(FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

// Reads the definition file into the record: true when the definition is valid.
bool read_definition(FILE* f, KlDbRec& r) {
  bool have_location = false, have_node = false;
  std::string line, key, value;
  while (read_line(f, line)) {
    if (line.empty() || line[0] == '#' || line.compare(0, 2, "/*") == 0) continue;
    tokens(line, key, value);
    if (key.empty()) continue;
    const int32_t k = kl_dbdef_keyword(key.c_str());
    if (k == kKlUser) continue;
    // A keyword line holds a keyword and its value within the line length.
    if (k < 0 || value.empty() || line.size() > static_cast<size_t>(kKlLine)) return false;
    switch (k) {
      case kKlLocation: {
        if (have_location || !put(r.location, sizeof r.location, value)) return false;
        ConvertUNIX2WINPath(r.location, static_cast<int32_t>(sizeof r.location));
        have_location = true;
        break;
      }
      case kKlNode:
        if (have_node || !put(r.node, sizeof r.node, value)) return false;
        have_node = true;
        break;
      case kKlNumber: {
        // A 0 counts as no number: a later line may still give one.
        uint16_t n = 0;
        if (r.number != 0 || !whole(value, n)) return false;
        r.number = n;
        break;
      }
      case kKlCharset: {
        const int32_t v = kl_dbdef_keyword(value.c_str());
        if (v != kKlWordExtended && v != kKlWordPosix) return false;
        r.charset = v == kKlWordExtended ? kKlExtended : kKlPosix;
        break;
      }
      case kKlTimeout:
        if (!whole(value, r.timeout)) return false;
        break;
      default:  // EXTENDED or POSIX as a keyword
        return false;
    }
  }
  return !std::ferror(f) && r.location[0] != '\0' && r.node[0] != '\0' && r.number != 0;
}

}  // namespace

bool kl_safe_part(std::string_view part) {
  for (char c : part) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return part.find("..") == std::string_view::npos;
}

int32_t kl_dbdef_keyword(const char* token) {
  if (!token || !*token) return -1;
  const size_t n = std::strlen(token);
  for (int32_t k = 0; k < static_cast<int32_t>(std::size(kKeywords)); ++k) {
    const char* word = kKeywords[k];
    if (n > std::strlen(word)) continue;
    size_t i = 0;
    while (i < n && std::toupper(static_cast<unsigned char>(token[i])) == word[i]) ++i;
    if (i == n) return k;
  }
  return -1;
}

const KlDbRec* kl_read_dbdef(const char* name, const char* home) {
  const char* root = home && *home ? home : VELK_getenv("ZEMHOME");
  if (!name || !root || !*root) return nullptr;
  const std::string db(name);
  if (db.empty() || db.size() > 255 || !kl_safe_part(db)) return nullptr;
  const std::string path = std::string(root) + "/kelvarn/" + db;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<FILE, FileCloser> f(::fdopen(fd, "r"));
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  KlDbRec& r = kldbrec;
  r = KlDbRec{};
  std::memcpy(r.name, db.data(), db.size() < 16 ? db.size() : 16);
  r.charset = kKlPosix;
  return read_definition(f.get(), r) ? &r : nullptr;
}

const KlDbRec* kl_get_dbdef(const char* name) { return kl_read_dbdef(name, nullptr); }

void KL_DBDEF_F(Fstr name, Fstr location, Fstr node, int32_t& result) {
  const KlDbRec* r = kl_get_dbdef(name.str().c_str());
  // A location or node that the caller's field cannot hold whole is no usable definition.
  if (!r || static_cast<int32_t>(std::strlen(r->location)) > location.len() ||
      static_cast<int32_t>(std::strlen(r->node)) > node.len()) {
    location.clear();
    node.clear();
    result = -999;
    return;
  }
  location.set(r->location);
  node.set(r->node);
  result = r->number;
}

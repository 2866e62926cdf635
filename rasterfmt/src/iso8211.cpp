// ISO 8211 records: the 24-byte leader, and records skipped or read by their lengths. A record
// is at least its leader long, so every record read or skipped moves the stream forward.
#include <cctype>
#include <cstdio>
#include <string>

#include "rasterfmt/adrg.h"

namespace {

constexpr int32_t kLeader = 24;

// A number written in a fixed run of characters (leading blanks allowed); -1 when none.
int32_t leader_number(const char* s, int n) {
  int i = 0;
  while (i < n && s[i] == ' ') ++i;
  if (i == n) return -1;
  int32_t v = 0;
  for (; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

int32_t digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0; }

}  // namespace

int32_t iso8211_read_leader(std::FILE* f, int32_t* length, int32_t* base, int32_t* size_length,
                            int32_t* size_position, int32_t* size_tag) {
  char leader[kLeader];
  if (!f || std::fread(leader, 1, kLeader, f) != static_cast<size_t>(kLeader)) return -1;
  const int32_t len = leader_number(leader, 5), at = leader_number(leader + 12, 5);
  if (len < kLeader || at < kLeader || at > len) return -1;
  *length = len;
  *base = at - kLeader;
  *size_length = digit(leader[20]);
  *size_position = digit(leader[21]);
  *size_tag = digit(leader[23]);
  return 1;
}

int32_t iso8211_skip_record(std::FILE* f) {
  int32_t length, base, a, b, c;
  if (iso8211_read_leader(f, &length, &base, &a, &b, &c) != 1) return -1;
  return std::fseek(f, length - kLeader, SEEK_CUR) == 0 ? 0 : -1;
}

int32_t iso8211_skip_directory(std::FILE* f) {
  int32_t length, base, a, b, c;
  if (iso8211_read_leader(f, &length, &base, &a, &b, &c) != 1) return -1;
  if (std::fseek(f, base, SEEK_CUR) != 0) return -1;
  return length - (base + kLeader);
}

bool iso8211_read_field_area(std::FILE* f, std::string& area) {
  area.clear();
  const int32_t n = iso8211_skip_directory(f);
  if (n < 0) return false;
  area.resize(static_cast<size_t>(n));
  return n == 0 || std::fread(area.data(), 1, area.size(), f) == area.size();
}

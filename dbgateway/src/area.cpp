// The Csa shared area: layout access and the checked readers of what servers leave in it.
#include "dbgateway/area.h"

#include <cassert>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

CsaReply csa_status(int32_t status) {
  CsaReply r;
  r.status = status;
  return r;
}

CsaReply csa_reply(int32_t status, const char* format, ...) {
  CsaReply r;
  r.status = status;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(r.message, sizeof r.message, format, ap);
  va_end(ap);
  return r;
}

namespace csa {

std::string area_name(int32_t key, uint32_t uid, std::string_view tag) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "/SHM_%x_u%u_%.*s", static_cast<unsigned>(key), static_cast<unsigned>(uid),
                static_cast<int>(tag.size()), tag.data());
  return buf;
}

std::string semaphore_name(int32_t key, uint32_t uid, uint64_t semaphore_tag, int i) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "/SEM_%x_u%u_%s_%x", static_cast<unsigned>(key), static_cast<unsigned>(uid),
                tag_text(semaphore_tag).c_str(), static_cast<unsigned>(i));
  return buf;
}

bool valid_tag(std::string_view tag) {
  if (tag.size() != 16) return false;
  for (char c : tag)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string tag_text(uint64_t tag) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(tag));
  return buf;
}

const char* value_mark_text(int mark) {
  switch (mark) {
    case kTextTooLong: return "its text is longer than the column's width";
    case kTextWithNul: return "its text holds a NUL byte";
    case kInexactNumber: return "its number has more digits than an 8-byte floating value keeps";
    case kNoDate: return "it is no date";
    case kOutside32Bits: return "its integer is outside 32 bits";
    case kNoWholeNumber: return "it is no whole number";
    case kNoNumber: return "it is no number";
    default: return "it cannot be carried";
  }
}

bool kind_has_parameters(DbmsResultKind kind) { return kind == 501 || kind == 511 || kind == 521 || kind == 531; }

}  // namespace csa

std::string CsaArea::text(size_t off, size_t room) const {
  assert(off + room <= size_);
  const char* p = reinterpret_cast<const char*>(base_ + off);
  const void* nul = std::memchr(p, '\0', room);
  return std::string(p, nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : room);
}

void CsaArea::put_text(size_t off, size_t room, std::string_view s) const {
  assert(off + room <= size_ && room > 0);
  const size_t n = s.size() < room - 1 ? s.size() : room - 1;
  if (n) std::memcpy(base_ + off, s.data(), n);
  std::memset(base_ + off + n, 0, room - n);
}

void CsaArea::copy(size_t to, size_t from, size_t n) const {
  assert(to + n <= size_ && from + n <= size_);
  std::memmove(base_ + to, base_ + from, n);
}

namespace csa {

void write_connect_request(const CsaArea& a, size_t off, const CsaConnectRequest& r) {
  a.put_text(off + kRequestName, kNameSize, r.name);
  a.put_text(off + kRequestPath, kPathSize, r.path);
  a.put_text(off + kRequestText, kTextSize, r.text);
}

CsaConnectRequest read_connect_request(const CsaArea& a, size_t off) {
  CsaConnectRequest r;
  // Each field is read within its own room, whether or not its NUL is there.
  r.name = a.text(off + kRequestName, kNameSize - 1);
  r.path = a.text(off + kRequestPath, kPathSize - 1);
  r.text = a.text(off + kRequestText, kTextSize - 1);
  return r;
}

CsaReply read_reply(const CsaArea& a) {
  CsaReply r;
  r.status = a.i32(kReply);
  const std::string m = a.text(kReplyMessage, kMessageSize - 1);
  std::memcpy(r.message, m.data(), m.size());
  r.message[m.size()] = '\0';
  return r;
}

void write_reply(const CsaArea& a, const CsaReply& r) {
  a.put_i32(kReply, r.status);
  a.put_text(kReplyMessage, kMessageSize, std::string_view(r.message, strnlen(r.message, kMessageSize - 1)));
}

CsaChannel read_channel(const CsaArea& a, int c) {
  const size_t off = channel_record(c);
  CsaChannel r;
  r.pid = a.i32(off + kChannelPid);
  r.state = a.i32(off + kChannelState);
  r.base = a.u32(off + kChannelBase);
  r.request = read_connect_request(a, off + kChannelRequest);
  return r;
}

std::string mask_passwords(std::string_view text) {
  static const char kKey[] = "password";
  const size_t klen = sizeof kKey - 1;
  const std::string kMask = "********";
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // A URI's user information: "scheme://user:secret@host...".
    if (text.compare(i, 3, "://") == 0) {
      size_t end = i + 3;
      while (end < text.size() && !blank(text[end]) && text[end] != '/' && text[end] != '?') ++end;
      const size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
      const size_t colon = text.find(':', i + 3);
      out.append(text.substr(i, 3));
      i += 3;
      if (at != std::string_view::npos && at >= i && at < end && colon != std::string_view::npos && colon < at) {
        out.append(text.substr(i, colon + 1 - i));
        out.append(kMask);
        i = at;
      }
      continue;
    }
    // A "password" argument: a word of its own, or a parameter of a URI ("?password=",
    // "&password="), then "=" (blanks around it allowed) and its value.
    const bool starts = i == 0 || blank(text[i - 1]) || text[i - 1] == '?' || text[i - 1] == '&';
    bool match = starts && text.size() - i >= klen;
    for (size_t k = 0; match && k < klen; ++k)
      match = std::tolower(static_cast<unsigned char>(text[i + k])) == kKey[k];
    size_t j = i + klen;
    if (match) {
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      match = j < text.size() && text[j] == '=';
    }
    if (!match) {
      out.push_back(text[i++]);
      continue;
    }
    const bool in_uri = i > 0 && (text[i - 1] == '?' || text[i - 1] == '&');
    ++j;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    out.append(text.substr(i, j - i));
    i = j;
    // The value: a quoted one to its closing quote, else up to the next blank (or "&" in a URI).
    if (i < text.size() && text[i] == '\'') {
      ++i;
      while (i < text.size() && text[i] != '\'') i += (text[i] == '\\' && i + 1 < text.size()) ? 2 : 1;
      if (i < text.size()) ++i;
    } else {
      while (i < text.size() && !blank(text[i]) && !(in_uri && text[i] == '&')) ++i;
    }
    out.append(kMask);
  }
  return out;
}

size_t element_size(int type, int width) {
  const int t = type < 0 ? -type : type;
  switch (t) {
    case 2: case 3: case 4: case 5: case 6: return 8;
    case 7: case 8: case 17: return 4;
    case 1: return width == 8 ? 8 : 0;  // a date number is a double
    case 9: case 10: case 12: case 13: case 14: case 15: case 16: return width > 0 ? static_cast<size_t>(width) : 0;
    default: return 0;
  }
}

bool translate(uint32_t address, uint32_t server_base, int t, size_t n, size_t& off) {
  if (t < 0 || t >= kTableChannels) return false;
  // Unsigned arithmetic: an address below the base wraps far outside the area.
  const uint64_t rel = static_cast<uint32_t>(address - server_base);
  const uint64_t lo = table_channel(t), hi = lo + kTableSize;
  if (rel < lo || rel > hi || n > hi - rel) return false;
  off = static_cast<size_t>(rel);
  return true;
}

namespace {

constexpr size_t kBlockHead = 8, kDescriptorSize = 52;
constexpr size_t kBlobHead = 6, kBlobEntrySize = 136, kLocatorSize = 132;

// "<what> lies outside table channel <t>" (`what` ends in its verb).
std::string outside(const std::string& what, int t) { return what + " outside table channel " + std::to_string(t); }

}  // namespace

int read_column_block(const CsaArea& a, int t, uint32_t server_base, uint32_t address, int rows, ColumnBlock& out,
                      std::string& why) {
  out = ColumnBlock{};
  size_t head = 0;
  if (!translate(address, server_base, t, kBlockHead, head)) {
    why = outside("the column block lies", t);
    return -1;
  }
  out.entries = a.i16(head);
  out.columns = a.i16(head + 2);
  if (out.entries < 0 || out.columns < 0 || out.columns > out.entries) {
    why = "the column block of table channel " + std::to_string(t) + " counts " + std::to_string(out.entries) +
          " descriptors for " + std::to_string(out.columns) + " columns";
    return -1;
  }
  size_t all = 0;
  if (!translate(address, server_base, t, kBlockHead + kDescriptorSize * static_cast<size_t>(out.entries), all)) {
    why = outside("the column descriptors lie", t);
    return -1;
  }
  if (rows < 0) rows = 0;
  for (int j = 0; j < out.entries; ++j) {
    const size_t d = head + kBlockHead + kDescriptorSize * static_cast<size_t>(j);
    ColumnInfo c;
    c.name = a.text(d, 31);
    c.type = a.i16(d + 32);
    c.width = a.i16(d + 34);
    const int abs_type = c.type < 0 ? -c.type : c.type;
    if (abs_type < 1 || abs_type > 17) {
      why = "column " + std::to_string(j + 1) + " of table channel " + std::to_string(t) + " has the type code " +
            std::to_string(c.type);
      return -1;
    }
    c.element = element_size(c.type, c.width);
    if (c.element == 0 && abs_type != 11) {
      why = "column " + std::to_string(j + 1) + " of table channel " + std::to_string(t) + " has the width " +
            std::to_string(c.width) + " for type " + std::to_string(c.type);
      return -1;
    }
    if (c.element > 0 && !translate(a.u32(d + 36), server_base, t, c.element * static_cast<size_t>(rows), c.data)) {
      why = outside("the data of column " + std::to_string(j + 1) + " lies", t);
      return -1;
    }
    if (c.nullable() && !translate(a.u32(d + 40), server_base, t, 2 * static_cast<size_t>(rows), c.nulls)) {
      why = outside("the null indicators of column " + std::to_string(j + 1) + " lie", t);
      return -1;
    }
    if (const uint32_t marks = a.u32(d + kDescriptorMarks);
        marks != 0 && !translate(marks, server_base, t, static_cast<size_t>(rows), c.marks)) {
      why = outside("the value marks of column " + std::to_string(j + 1) + " lie", t);
      return -1;
    }
    out.cols.push_back(std::move(c));
  }
  return 0;
}

int read_blob_table(const CsaArea& a, int t, uint32_t server_base, uint32_t address, BlobTable& out, std::string& why) {
  out = BlobTable{};
  size_t head = 0;
  if (!translate(address, server_base, t, kBlobHead, head)) {
    why = outside("the blob table lies", t);
    return -1;
  }
  const int16_t n = a.i16(head);
  out.has_blobs = a.i16(head + 2);
  out.empty_row = a.i16(head + 4);
  size_t all = 0;
  if (n < 0 || !translate(address, server_base, t, kBlobHead + kBlobEntrySize * static_cast<size_t>(n), all)) {
    why = outside("the blob table's entries lie", t);
    return -1;
  }
  for (int k = 0; k < n; ++k) {
    const size_t e = head + kBlobHead + kBlobEntrySize * static_cast<size_t>(k);
    out.entries.push_back(BlobEntry{a.i16(e), a.i16(e + 2), a.text(e + 4, kLocatorSize - 1)});
  }
  return 0;
}

int read_rows(const CsaArea& a, int t, int& count, int& current, std::string& why) {
  const size_t tc = table_channel(t);
  count = a.i16(tc + kTcRowCount);
  current = a.i16(tc + kTcCurrentRow);
  if (count < 0 || current < 0 || current > count) {
    why = "table channel " + std::to_string(t) + " holds " + std::to_string(count) + " rows with row " +
          std::to_string(current) + " current";
    return -1;
  }
  return 0;
}

}  // namespace csa

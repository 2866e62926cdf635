// Fuzz target: the client's readers of the Csa shared area, over what servers and other
// processes write there: the reply, a server channel record (with the description that masks
// its passwords) and a table channel (its column, parameter and insert blocks, blob table and row
// count, each checked against the channel), and the server's reading of the statement.
// Input: a byte naming the server channel (mod 5), a byte naming the table channel (mod 10),
// then up to three parts separated by "\n--\n": the reply's bytes (from area byte 8), the
// channel record's and the table channel's.
#include <cstdint>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "dbgateway/area.h"
#include "dbms/server.h"
#include "fuzz/harness.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every array of a block that was accepted lies inside table channel t for `rows` rows.
void check_block(const csa::ColumnBlock& b, int t, int rows) {
  const size_t lo = csa::table_channel(t), hi = lo + csa::kTableSize;
  check(static_cast<int>(b.cols.size()) == b.entries);
  for (const csa::ColumnInfo& c : b.cols) {
    check(c.name.size() < 32);
    if (c.element > 0) check(c.data >= lo && c.data + c.element * static_cast<size_t>(rows) <= hi);
    if (c.nullable()) check(c.nulls >= lo && c.nulls + 2 * static_cast<size_t>(rows) <= hi);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static std::vector<uint8_t> bytes(csa::kAreaSize);
  std::memset(bytes.data(), 0, bytes.size());
  const int c = data[0] % csa::kServerChannels, t = data[1] % csa::kTableChannels;
  const std::vector<std::string_view> parts =
      fuzz::parts(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), 3);
  const size_t at[3] = {csa::kReply, csa::channel_record(c), csa::table_channel(t)};
  const size_t room[3] = {sizeof(CsaReply), csa::kChannelSize, csa::kTableSize};
  for (size_t k = 0; k < parts.size(); ++k)
    std::memcpy(bytes.data() + at[k], parts[k].data(), parts[k].size() < room[k] ? parts[k].size() : room[k]);
  const CsaArea a(bytes.data(), bytes.size());

  const CsaReply r = csa::read_reply(a);
  check(strnlen(r.message, sizeof r.message) < sizeof r.message);

  const CsaChannel rec = csa::read_channel(a, c);
  check(rec.request.name.size() < csa::kNameSize && rec.request.path.size() < csa::kPathSize &&
        rec.request.text.size() < csa::kTextSize);
  const std::string masked = csa::mask_passwords(rec.request.text);
  for (size_t p = masked.find("password="); p != std::string::npos; p = masked.find("password=", p + 1))
    check(masked.compare(p + 9, 8, "********") == 0 || (p > 0 && !std::isspace(static_cast<unsigned char>(masked[p - 1]))));

  const size_t tc = csa::table_channel(t);
  std::string why;
  int count = 0, current = 0;
  const int rows_ok = csa::read_rows(a, t, count, current, why);
  if (rows_ok == 0) check(count >= 0 && current >= 0 && current <= count);
  csa::ColumnBlock block;
  if (csa::read_column_block(a, t, rec.base, a.u32(tc + csa::kTcColumns), rows_ok == 0 ? count : 0, block, why) == 0)
    check_block(block, t, rows_ok == 0 ? count : 0);
  else
    check(!why.empty());
  if (csa::read_column_block(a, t, rec.base, a.u32(tc + csa::kTcParams), 1, block, why) == 0) check_block(block, t, 1);
  const int capacity = a.i16(tc + csa::kTcInsertCapacity);
  if (csa::read_column_block(a, t, rec.base, a.u32(tc + csa::kTcInsertParams), capacity, block, why) == 0)
    check_block(block, t, capacity < 0 ? 0 : capacity);
  csa::BlobTable blobs;
  if (csa::read_blob_table(a, t, rec.base, a.u32(tc + csa::kTcBlobs), blobs, why) == 0)
    for (const csa::BlobEntry& e : blobs.entries) check(e.locator.size() < 132);

  const dbms::Statement s = dbms::parse_statement(a.text(tc + csa::kTcText, csa::kStatementRoom));
  check(s.text.size() < csa::kStatementRoom);
  return 0;
}

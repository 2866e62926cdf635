// Word-level reading and writing of the environment file's parts.
#include "qex/envio.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/stream.h"
#include "qex/qexmsg.h"

namespace qex {

namespace {
// Long strings are read in chunks, so that a length word alone never decides an allocation.
constexpr int32_t kChunkWords = 16384;
}  // namespace

void env_write(int32_t word) {
  int32_t one = 1;
  SWRITE(one, &word);
}

void env_write(const int32_t* words, int32_t n) {
  if (n > 0) SWRITE(n, words);
}

// The length goes first, then length / 4 + 1 words of text padded with zeros, so an empty text
// still takes one text word and 8 characters take three. EnvReader::counted uses the same formula;
// changing one alone shifts all that is read afterwards.
void env_write_counted(std::string_view text) {
  int32_t length = static_cast<int32_t>(text.size());
  std::vector<int32_t> w(static_cast<size_t>(length / 4 + 1), 0);
  if (length > 0) std::memcpy(w.data(), text.data(), static_cast<size_t>(length));
  env_write(length);
  env_write(w.data(), static_cast<int32_t>(w.size()));
}

void EnvReader::fail() const { fatalC(fatal_, -1); }

int32_t EnvReader::word() {
  int32_t w = 0, one = 1, status = 0;
  SREAD(one, &w, status);
  if (status != 0) fail();
  return w;
}

int32_t EnvReader::word(int32_t lo, int32_t hi) {
  int32_t w = word();
  if (w < lo || w > hi) fail();
  return w;
}

void EnvReader::words(int32_t* w, int32_t n) {
  if (n <= 0) return;
  int32_t status = 0;
  SREAD(n, w, status);
  if (status != 0) fail();
}

// maxlen bounds the length before it is used. For 65536 characters there are 16385 words: the
// first chunk of 16384 gives all the text, and the last word is read only to keep the stream in
// step, adding 0 characters.
std::string EnvReader::counted(int32_t maxlen) {
  int32_t length = word(0, maxlen);
  int32_t left = length / 4 + 1;
  std::string text;
  std::vector<int32_t> chunk;
  while (left > 0) {
    int32_t n = std::min(left, kChunkWords);
    chunk.resize(static_cast<size_t>(n));
    words(chunk.data(), n);
    size_t take = std::min(static_cast<size_t>(n) * 4, static_cast<size_t>(length) - text.size());
    text.append(reinterpret_cast<const char*>(chunk.data()), take);
    left -= n;
  }
  return text;
}

// Writes the record count and length, then records 1 to n at r words each, the layout MEMRCV
// expects. r may not exceed kMemRecordMax, the size of the static buffer.
void MEMSND(const int32_t& channel, const int32_t& n, const int32_t& r) {
  if (r > kMemRecordMax) fatalC("record too long (MEMSND)", -1);
  trace(Trace::gen, "sending memsys kan=%1%, nrec=%2%, reclen=%3%", channel, n, r);
  env_write(n);
  env_write(r);
  static int32_t buffer[kMemRecordMax];
  for (int32_t i = 1; i <= n; ++i) {
    // A record that was never put travels as zeros.
    std::memset(buffer, 0, sizeof buffer);
    int32_t status = 0;
    MEMGET(channel, i, buffer, status);
    env_write(buffer, r);
  }
}

// The stored record length must equal the caller's r and the count must lie in 0 to max_count;
// after these checks the records are put back under numbers 1 to count.
void MEMRCV(const int32_t& channel, int32_t& n, const int32_t& r, const int32_t& max_count) {
  trace(Trace::gen, "reading memsys");
  EnvReader in("End of SFILE (MEMRCV)");
  int32_t count = in.word();
  int32_t length = in.word();
  if (length != r) fatalC("Inconsistent record length (MEMRCV)", -1);
  if (count < 0 || count > max_count || r < 0 || r > kMemRecordMax) in.fail();
  n = count;
  trace(Trace::gen, "reading memsys kan=%1%, nrec=%2%, reclen=%3%", channel, n, r);
  static int32_t buffer[kMemRecordMax];
  for (int32_t i = 1; i <= count; ++i) {
    in.words(buffer, r);
    int32_t status = 0;
    MEMPUT(channel, i, buffer, status);
  }
}

// Writes the number of each set bit, then -1 as end mark: a set holding 3 and 7 becomes 3, 7, -1,
// and an empty set just -1.
void BITSND(const int32_t& set) {
  trace(Trace::gen, "sending bitmap %1%", set);
  int32_t from = 1;
  for (;;) {
    int32_t next = 0;
    BITNXT(set, from, next);
    if (next <= 0) break;
    env_write(next);
    trace(Trace::gen, "  bit %1,-5%", next);
    from = next + 1;
  }
  env_write(-1);
  trace(Trace::gen, "  bit    -1");
}

void BITRCV(const int32_t& set, const int32_t& max_bit) {
  trace(Trace::gen, "receiving bitmap %1%", set);
  BITCLR(set);
  EnvReader in("End of SFILE (BITRCV)");
  // Starting from 0 makes the test below refuse 0 and negative numbers other than the end mark, as
  // well as repeats.
  int32_t last = 0;
  for (;;) {
    int32_t bit = in.word();
    trace(Trace::gen, "  bit %1,-5%", bit);
    if (bit == -1) break;
    // The writer sends the set bits in ascending order.
    if (bit <= last || bit > std::min(max_bit, kBitMax)) in.fail();
    int32_t one = 1;
    BITSET(set, bit, one);
    last = bit;
  }
}

// n is 64 bits wide because a record count times a record length can exceed 32 bits; zero or less
// reads nothing.
void skip_words(EnvReader& in, int64_t n) {
  int32_t buffer[1024];
  while (n > 0) {
    int32_t k = static_cast<int32_t>(std::min<int64_t>(n, 1024));
    in.words(buffer, k);
    n -= k;
  }
}

void rpt_send_empty() {
  // One zero buffer serves all three blocks, so no block may be longer than kRptCoverWords.
  std::vector<int32_t> zero(kRptCoverWords, 0);
  for (int32_t n : {kRptCoverWords, kRptGridWords, kRptTinWords}) env_write(zero.data(), n);
}

// Reads past the three blocks in the order rpt_send_empty writes them and discards their contents.
void rpt_receive_empty() {
  const struct {
    int32_t words;
    const char* fatal;
  } blocks[] = {{kRptCoverWords, "End-of-file while re-establishing RPTCOV environment"},
                {kRptGridWords, "End-of-file while re-establishing RPTGRD environment"},
                {kRptTinWords, "End-of-file while re-establishing RPTTIN environment"}};
  for (const auto& b : blocks) {
    EnvReader in(b.fatal);
    skip_words(in, b.words);
  }
}

void menu_stores_send_empty(const int32_t&) {
  // Each store: no records, its record length, an empty occupied set, an empty in-use set.
  for (int32_t length : kStoreLengths) {
    env_write(0);
    env_write(length);
    env_write(-1);
    env_write(-1);
  }
}

// Accepts stores that do hold records and bits: it steps over them without keeping anything, in
// the layout of MEMSND followed by two BITSND sets, so the reading position ends right after the
// last store.
void menu_stores_receive_empty(const int32_t&) {
  for (int32_t length : kStoreLengths) {
    EnvReader mem("End of SFILE (MEMRCV)");
    int32_t count = mem.word();
    if (mem.word() != length) fatalC("Inconsistent record length (MEMRCV)", -1);
    if (count < 0) mem.fail();
    skip_words(mem, static_cast<int64_t>(count) * length);
    for (int set = 0; set < 2; ++set) {
      EnvReader bits("End of SFILE (BITRCV)");
      int32_t last = 0;
      for (int32_t bit = bits.word(); bit != -1; bit = bits.word()) {
        if (bit <= last || bit > kBitMax) bits.fail();
        last = bit;
      }
    }
  }
}

}  // namespace qex

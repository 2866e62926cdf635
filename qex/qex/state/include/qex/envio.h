// qex: words of the environment file: checked part readers, counted strings, channels, bit sets.
#pragma once
#include <cstdint>
#include <climits>
#include <string>
#include <string_view>

namespace qex {

// Writing to the session stream open for writing.
void env_write(int32_t word);
void env_write(const int32_t* words, int32_t n);
// A counted string: its byte length L, then L/4+1 words holding the bytes, padded with zeros.
void env_write_counted(std::string_view text);

// Reads the words of one part. A short read, or a value outside the range the part allows,
// ends the command with the part's fatal message.
class EnvReader {
 public:
  explicit EnvReader(const char* fatal) : fatal_(fatal) {}
  int32_t word();
  // A word that must lie in lo..hi.
  int32_t word(int32_t lo, int32_t hi);
  void words(int32_t* w, int32_t n);
  // A counted string of at most maxlen bytes.
  std::string counted(int32_t maxlen);
  [[noreturn]] void fail() const;

 private:
  const char* fatal_;
};

// Memory-channel record: count n, record length r (at most kMemRecordMax words), then
// records 1..n. MEMRCV gives the count read in n; r is the record length the caller expects;
// a count above `max_count` ends the command like a short stream.
constexpr int32_t kMemRecordMax = 10000;
void MEMSND(const int32_t& channel, const int32_t& n, const int32_t& r);
void MEMRCV(const int32_t& channel, int32_t& n, const int32_t& r, const int32_t& max_count = INT32_MAX);

// Bit-set record: the number of every set bit in ascending order, then -1. BITRCV takes bits
// from 1 to `max_bit`.
constexpr int32_t kBitMax = 1 << 24;
void BITSND(const int32_t& set);
void BITRCV(const int32_t& set, const int32_t& max_bit = kBitMax);

// The description blocks of the RPT part: coverage, grid and TIN, each words and two texts.
constexpr int32_t kRptCoverWords = 37 + 64, kRptGridWords = 25 + 64, kRptTinWords = 13 + 64;
// Record lengths of the pulldown, matrix, key and form menu stores: each kind's menu data,
// then 32 words of the menu's display title.
constexpr int32_t kStoreLengths[4] = {2228 + 32, 1003 + 32, 677 + 32, 8651 + 32};

// Skips n words of a part whose contents this program does not keep.
void skip_words(EnvReader& in, int64_t n);

// The interim writers and readers of the description blocks (nothing described) and of the
// four menu stores (nothing stored), for the hooks of the RPT and SMGSYS parts.
void rpt_send_empty();
void rpt_receive_empty();
void menu_stores_send_empty(const int32_t& dclass);
void menu_stores_receive_empty(const int32_t& dclass);

}  // namespace qex

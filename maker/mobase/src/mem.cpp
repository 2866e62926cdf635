// Memory channels: numbered, growable stores of fixed-size word records numbered from 1.
#include <cstring>
#include <new>
#include <vector>

#include "mobase/fault.h"
#include "mobase/mem.h"

namespace {

struct Channel {
  bool live = false;
  int32_t reclen = 0;
  int32_t count = 0;            // highest record put
  std::vector<int32_t> words;   // records 1 .. capacity, zero where never put
};

// Channels by number; channel 0 is never handed out.
struct ChannelBlock {
  std::vector<Channel> channels = std::vector<Channel>(1);
};

ChannelBlock& block() {
  static ChannelBlock b;
  return b;
}

inline Channel* channel(int32_t ch) {
  auto& c = block().channels;
  if (ch < 1 || static_cast<size_t>(ch) >= c.size() || !c[static_cast<size_t>(ch)].live) return nullptr;
  return &c[static_cast<size_t>(ch)];
}

}  // namespace

void MEMINI() { block(); }

void MEMCRE(const int32_t& reclen, int32_t& channel_out, int32_t& status) {
  status = -1;
  channel_out = 0;
  if (reclen < 1) return;
  auto& c = block().channels;
  size_t n = 1;
  while (n < c.size() && c[n].live) ++n;
  try {
    if (n == c.size()) c.emplace_back();
  } catch (const std::bad_alloc&) {
    return;
  }
  c[n] = Channel{};
  c[n].live = true;
  c[n].reclen = reclen;
  channel_out = static_cast<int32_t>(n);
  status = 0;
}

void MEMGET(const int32_t& ch, const int32_t& rec, int32_t* words, int32_t& status) {
  Channel* c = channel(ch);
  if (!c || rec < 1 || rec > c->count) {
    status = -1;
    return;
  }
  const int32_t* from = c->words.data() + static_cast<size_t>(rec - 1) * static_cast<size_t>(c->reclen);
  if (c->reclen == 1) *words = *from;
  else std::memcpy(words, from, static_cast<size_t>(c->reclen) * sizeof(int32_t));
  status = 0;
}

void MEMPUT(const int32_t& ch, const int32_t& rec, const int32_t* words, int32_t& status) {
  Channel* c = channel(ch);
  if (!c || rec < 1) {
    status = -1;
    return;
  }
  size_t len = static_cast<size_t>(c->reclen);
  size_t need = static_cast<size_t>(rec) * len;
  if (need > c->words.size()) {
    if (FaultInject(FaultKind::kAlloc)) {
      status = -1;
      return;
    }
    // Grow geometrically so that records put one after another cost amortised constant time.
    size_t grow = c->words.size() * 2;
    try {
      c->words.resize(grow > need ? grow : need);
    } catch (const std::bad_alloc&) {
      try {
        c->words.resize(need);
      } catch (const std::bad_alloc&) {
        status = -1;
        return;
      }
    }
  }
  int32_t* to = c->words.data() + static_cast<size_t>(rec - 1) * len;
  if (len == 1) *to = *words;
  else std::memcpy(to, words, len * sizeof(int32_t));
  if (rec > c->count) c->count = rec;
  status = 0;
}

void MEMDEL(const int32_t& ch) {
  if (Channel* c = channel(ch)) *c = Channel{};
}

int32_t MEMCNT(const int32_t& ch) {
  Channel* c = channel(ch);
  return c ? c->count : 0;
}

int32_t MEMLEN(const int32_t& ch) {
  Channel* c = channel(ch);
  return c ? c->reclen : 0;
}

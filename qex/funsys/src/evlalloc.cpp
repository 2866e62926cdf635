// Block lists and evaluation levels.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "evlint.h"
#include "mobase/mes.h"

#if defined(__SANITIZE_ADDRESS__)
#define EVL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EVL_ASAN 1
#endif
#endif
#ifdef EVL_ASAN
#include <sanitizer/asan_interface.h>
#define EVL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define EVL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define EVL_POISON(p, n) ((void)(p), (void)(n))
#define EVL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace qex {

// A chunk of a block list: its header, then the blocks, each rounded up to the alignment.
// The bytes of a chunk that no block holds are poisoned for the address sanitizer, so a
// block overrun is caught as it would be with separate allocations.
struct alignas(16) EvlChunk {
  EvlChunk* next;
  size_t size;  // bytes of blocks the chunk can hold
  size_t used;
  unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kChunk = 4096 - sizeof(EvlChunk);  // blocks of an ordinary chunk
constexpr size_t kOwnChunk = kChunk / 4;             // a larger block gets a chunk of its own
constexpr int32_t kKeptChunks = 32;                  // ordinary chunks kept for the next lines

// Ordinary chunks of released lists, kept so that a line's evaluation takes no memory from
// the heap once the first lines have been evaluated.
struct ChunkStore {
  EvlChunk* kept = nullptr;
  int32_t count = 0;
};

ChunkStore& store() {
  static ChunkStore s;
  return s;
}

EvlChunk* new_chunk(size_t size) {
  ChunkStore& k = store();
  void* p = nullptr;
  if (size == kChunk && k.kept) {
    p = k.kept;
    k.kept = k.kept->next;
    --k.count;
  } else {
    p = std::malloc(sizeof(EvlChunk) + size);
  }
  if (!p) return nullptr;
  auto* c = static_cast<EvlChunk*>(p);
  c->next = nullptr;
  c->size = size;
  c->used = 0;
  EVL_POISON(c->data(), size);
  ++evaluator().counters.chunks;
  return c;
}

}  // namespace

EvaluatorBlock& evaluator() {
  static EvaluatorBlock block;
  return block;
}

void* evl_Alloc(EvlAllocs& list, size_t size) {
  if (size > (size_t{1} << 40)) return nullptr;
  const size_t need = (size + 1 + kAlign - 1) / kAlign * kAlign;
  EvlChunk* c = list.head;
  if (!c || c->size - c->used < need) {
    if (need > kOwnChunk) {
      // A chunk of its own, kept behind the chunk that small blocks are taken from.
      c = new_chunk(need);
      if (!c) return nullptr;
      if (list.head) {
        c->next = list.head->next;
        list.head->next = c;
      } else {
        list.head = c;
      }
    } else {
      c = new_chunk(kChunk);
      if (!c) return nullptr;
      c->next = list.head;
      list.head = c;
    }
  }
  unsigned char* block = c->data() + c->used;
  c->used += need;
  EVL_UNPOISON(block, size + 1);
  block[size] = 0;
  return block;
}

char* evl_StrDup(EvlAllocs& list, std::string_view text) {
  auto* p = static_cast<char*>(evl_Alloc(list, text.size()));
  if (p && !text.empty()) std::memcpy(p, text.data(), text.size());
  return p;
}

void evl_FreeAllocs(EvlAllocs& list) {
  ChunkStore& k = store();
  for (EvlChunk* c = list.head; c;) {
    EvlChunk* next = c->next;
    if (c->size == kChunk && k.count < kKeptChunks) {
      // Kept, its blocks poisoned again: a block used after its line is caught.
      EVL_POISON(c->data(), c->size);
      c->next = k.kept;
      k.kept = c;
      ++k.count;
    } else {
      EVL_UNPOISON(c->data(), c->size);
      std::free(c);
    }
    c = next;
  }
  list.head = nullptr;
}

int32_t evl_PushLevel() {
  EvaluatorBlock& ev = evaluator();
  if (ev.top + 1 >= kEvlLevels) return 0;
  EvalLevel& l = ev.level[++ev.top];
  evl_FreeAllocs(l.allocs);
  l.polling = 0;
  return 1;
}

int32_t evl_PopLevel() {
  EvaluatorBlock& ev = evaluator();
  if (ev.top < 0) return 0;
  evl_FreeAllocs(ev.level[ev.top].allocs);
  --ev.top;
  return 1;
}

int32_t evl_Level() { return evaluator().top; }

EvlAllocs& evl_LevelAllocs() {
  EvaluatorBlock& ev = evaluator();
  // Outside an evaluation the blocks go to level 0's list, which the next evaluation
  // releases.
  return ev.level[std::max(ev.top, 0)].allocs;
}

void evl_Abort(int32_t error) {
  if (evaluator().top < 0) fatalC("No function evaluation in progress (EVLABT)", -1);
  throw EvalAbort{error};
}

void* evl_CheckAlloc(void* block) {
  if (!block) evl_Abort(kEvlNoMemory);
  return block;
}

void evl_SetPolling(const EvlPolling& polling) { evaluator().polling = polling; }

void evl_KeepPollingOff() {
  EvaluatorBlock& ev = evaluator();
  for (int32_t i = 0; i <= ev.top; ++i) ev.level[i].polling = 0;
}

const EvlCounters& evl_Counters() { return evaluator().counters; }

}  // namespace qex

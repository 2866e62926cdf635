// The threads KORVEL works on, and the vectoriser's own thread with its queue to the builder.
#include "korvel/vecpipe.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "korvel/vecgrid.h"
#include "mobase/exit.h"
#include "mobase/intr.h"
#include "mobase/mes.h"

namespace {

// A message of the vectoriser's thread, issued later by the command's thread.
struct Message {
  bool fatal = false;
  std::string text;
  std::vector<int32_t> values;
  bool named = false;
  std::string name;
  std::string cause;  // what the failing call gave as the reason
};

// What the vectoriser's thread hands over, in order: segments, messages and the end.
constexpr int32_t kSegment = -1, kEnd = -2;
struct Item {
  double from[2], to[2];
  int32_t value;
  int32_t what;  // kSegment, kEnd, or the message's index in its chunk
};

struct Chunk {
  std::vector<Item> items;
  std::vector<Message> messages;
  void clear() {
    items.clear();
    messages.clear();
  }
};

// Items a chunk holds before it is handed over, and the chunks handed over and not yet read
// that the vectoriser may be ahead of the builder.
constexpr size_t kChunkItems = 2048;
constexpr size_t kChunksAhead = 8;

// Thrown on the vectoriser's thread: a fatal failure, and the command ending.
struct Failure {
  Message message;
};
struct Stopped {};

thread_local bool on_vectoriser = false;

class Pipe {
 public:
  ~Pipe() { stop(); }

  bool start(int32_t (*fill)()) {
    stop();
    std::lock_guard<std::mutex> lock(m_);
    full_.clear();
    reading_.clear();
    at_ = 0;
    ended_ = false;
    stopping_.store(false);
    static bool hooked = false;
    if (!hooked) {
      // Before the libraries' own end hooks run (they remove what was being written), the
      // thread is gone.
      BASE_AtExit([] { vec_pipe_stop(); });
      hooked = true;
    }
    if (!kor_start_thread([this, fill] { thread_ = std::thread([this, fill] { produce(fill); }); })) return false;
    running_ = true;
    return true;
  }

  bool running() const { return running_; }
  void before_messages(void (*before)()) { before_ = before; }

  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_.store(true);
      changed_.notify_all();
    }
    thread_.join();
    running_ = false;
    std::lock_guard<std::mutex> lock(m_);
    full_.clear();
    filling_.clear();
  }

  bool stopping() const { return stopping_.load(std::memory_order_relaxed); }

  // The vectoriser's thread.
  void inform(const char* text, std::initializer_list<int32_t> values) {
    Message msg;
    msg.text = text;
    msg.values.assign(values.begin(), values.end());
    put_message(std::move(msg));
  }

  int32_t next(double near_pt[2], double far_pt[2], int32_t* value) {
    for (;;) {
      if (at_ >= reading_.items.size()) {
        if (ended_) return 1;
        take_chunk();
        continue;
      }
      const Item& it = reading_.items[at_++];
      if (it.what == kSegment) {
        near_pt[0] = it.from[0], near_pt[1] = it.from[1];
        far_pt[0] = it.to[0], far_pt[1] = it.to[1];
        *value = it.value;
        return 0;
      }
      if (it.what == kEnd) {
        ended_ = true;
        return 1;
      }
      issue(reading_.messages[static_cast<size_t>(it.what)]);
    }
  }

 private:
  void produce(int32_t (*fill)()) {
    on_vectoriser = true;
    try {
      for (;;) {
        const int32_t n = fill();
        if (n == 0) break;
        for (int32_t i = 0; i < n; ++i) {
          const VecSegment& s = vecblk.batch[i];
          put(Item{{s.from[0], s.from[1]}, {s.to[0], s.to[1]}, s.value, kSegment});
        }
      }
      put(Item{{0, 0}, {0, 0}, 0, kEnd});
      hand_over();
    } catch (const Stopped&) {
    } catch (const Failure& f) {
      finish_with(f.message);
    } catch (const std::bad_alloc&) {
      Message msg;
      msg.fatal = true;
      msg.text = "Unable to allocate enough memory";
      finish_with(msg);
    }
  }

  // A failure ends the items: the message, then the end.
  void finish_with(const Message& msg) {
    try {
      put_message(msg);
      put(Item{{0, 0}, {0, 0}, 0, kEnd});
      hand_over();
    } catch (const Stopped&) {
    }
  }

  void put(const Item& it) {
    filling_.items.push_back(it);
    if (filling_.items.size() >= kChunkItems) hand_over();
  }

  void put_message(Message msg) {
    filling_.messages.push_back(std::move(msg));
    put(Item{{0, 0}, {0, 0}, 0, static_cast<int32_t>(filling_.messages.size() - 1)});
  }

  // Hands the chunk being filled over, waiting while the builder is far enough behind.
  void hand_over() {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [this] { return stopping_.load() || full_.size() < kChunksAhead; });
    if (stopping_.load()) throw Stopped{};
    full_.push_back(std::move(filling_));
    if (!spare_.empty()) {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
    filling_.clear();
    changed_.notify_all();
  }

  // The command's thread: the next chunk, waiting for it (an interrupt is noted meanwhile, and
  // ends the command as it would without the thread).
  void take_chunk() {
    std::unique_lock<std::mutex> lock(m_);
    reading_.clear();
    spare_.push_back(std::move(reading_));
    reading_ = Chunk{};
    at_ = 0;
    while (full_.empty()) {
      changed_.wait_for(lock, std::chrono::milliseconds(100));
      if (full_.empty() && BASE_Interrupted()) {
        lock.unlock();
        BASE_CheckInterrupt();
        lock.lock();
      }
    }
    reading_ = std::move(full_.front());
    full_.pop_front();
    changed_.notify_all();
  }

  void issue(const Message& msg) {
    if (before_) before_();
    if (msg.named) meschrC(msg.name.c_str(), -1);
    for (int32_t v : msg.values) MESINT(v);
    if (!msg.cause.empty()) mescauseC(msg.cause.c_str());
    if (msg.fatal) fatalC(msg.text.c_str(), -1);
    informC(msg.text.c_str(), -1);
  }

  // Each thread's own part on cache lines of its own, so that neither slows the other down.
  alignas(64) std::mutex m_;
  std::condition_variable changed_;
  std::deque<Chunk> full_;
  std::vector<Chunk> spare_;
  std::atomic<bool> stopping_{false};
  alignas(64) Chunk filling_;  // the vectoriser's thread's
  alignas(64) Chunk reading_;  // the command's thread's
  size_t at_ = 0;
  bool ended_ = false;
  bool running_ = false;
  void (*before_)() = nullptr;
  std::thread thread_;
  char pad_[64];
};

Pipe the_pipe;

}  // namespace

int32_t kor_cores() {
  int32_t n = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n < 1) n = static_cast<int32_t>(std::thread::hardware_concurrency());
  if (n < 1) n = 1;
  // A quota of the control group: so many periods' worth of processor time per period.
  if (std::FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
    char quota[32] = {};
    long long period = 0;
    if (std::fscanf(f, "%31s %lld", quota, &period) == 2 && period > 0) {
      char* end = nullptr;
      const long long q = std::strtoll(quota, &end, 10);
      if (end != quota && *end == '\0' && q > 0) {
        const long long k = (q + period - 1) / period;
        if (k >= 1 && k < n) n = static_cast<int32_t>(k);
      }
    }
    std::fclose(f);
  }
  return n;
}

int32_t kor_threads() {
  const char* text = std::getenv(kThreadsVariable);
  if (text && *text) {
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (errno == 0 && *end == '\0' && n > 0) return static_cast<int32_t>(n < 256 ? n : 256);
  }
  return kor_cores();
}

void vec_inform(const char* text, std::initializer_list<int32_t> values) {
  if (on_vectoriser) {
    the_pipe.inform(text, values);
    return;
  }
  for (int32_t v : values) MESINT(v);
  informC(text, -1);
}

void vec_fatal(const char* text, const char* name) {
  if (on_vectoriser) {
    Failure f;
    f.message.fatal = true;
    f.message.text = text;
    if (name) f.message.named = true, f.message.name = name;
    f.message.cause = mescauseGet();
    if (!f.message.cause.empty()) mescauseC("");
    throw f;
  }
  if (name) meschrC(name, -1);
  fatalC(text, -1);
}

void vec_poll() {
  if (on_vectoriser && the_pipe.stopping()) throw Stopped{};
}

void vec_helper_thread() { on_vectoriser = true; }
bool vec_on_thread() { return on_vectoriser; }

bool vec_pipe_start(int32_t (*fill)()) { return the_pipe.start(fill); }
bool vec_pipe_running() { return the_pipe.running(); }
int32_t vec_pipe_next(double near_pt[2], double far_pt[2], int32_t* value) {
  return the_pipe.next(near_pt, far_pt, value);
}
void vec_pipe_stop() { the_pipe.stop(); }
void vec_pipe_before_messages(void (*before)()) { the_pipe.before_messages(before); }

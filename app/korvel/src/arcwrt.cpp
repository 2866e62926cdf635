// The arc writer of the topology builder and the order of its active segments.
#include "korvel/arcwrt.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "build/arctab.h"
#include "build/bldwrk.h"
#include "build/heap.h"
#include "build/segtab.h"
#include "cross/anc.h"
#include "cross/cross.h"
#include "cross/crsfail.h"
#include "korvel/korvel.h"
#include "korvel/vecpipe.h"
#include "mobase/exit.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "mofeat/arc.h"
#include "mogridio/gaat.h"

KomtreBlock komblk;

namespace {

const std::string kIntersection = "An intersection was detected while assembling lines.";

// The record ARCWT takes: user id, from-node, to-node, left and right polygon, vertex count,
// then the vertices.
struct ArcBody {
  int32_t w[6];
  double xy[2 * kArcMaxPoints];
};
static_assert(offsetof(ArcBody, xy) == 6 * sizeof(int32_t), "vertices follow the six words");

// An arc taken from the builder's tables, to be written: its body (points in the order of the
// arc table, consecutive equal points once), its ends and polygons before any reversal, its
// sequence and ancestors (on the writer's thread: the name of its ancestor list, read there).
struct ArcJob {
  ArcBody body;
  int32_t sequence = 0;
  int32_t handle = 0;  // the ancestor list, by the name the builder gave it
  int32_t count = 0;   // ancestors
  int32_t list[kAncestorMax + 1];
};

// Writes the arc (reversed when its sequence is negative) to the ARC file, its ancestry and
// its AAT record; false when the ARC file cannot take it.
bool write_job(ArcJob& j) {
  ArcBody& body = j.body;
  const int32_t n = body.w[5];
  if (j.sequence < 0) {
    for (int32_t k = 0; k < n / 2; ++k) {
      std::swap(body.xy[2 * k], body.xy[2 * (n - 1 - k)]);
      std::swap(body.xy[2 * k + 1], body.xy[2 * (n - 1 - k) + 1]);
    }
    std::swap(body.w[3], body.w[4]);
    std::swap(body.w[1], body.w[2]);
  }
  int32_t head[2] = {0, 0}, status = 0;
  ARCWT(korblk.arc_unit, head, reinterpret_cast<const int32_t*>(&body), status);
  if (status != 0) return false;
  const int32_t recno = head[0];
  if (j.sequence < 0)
    for (int32_t i = 0; i < j.count; ++i) j.list[i] = -j.list[i];
  j.list[j.count] = j.sequence < 0 ? -j.sequence : j.sequence;
  VWRITE(korblk.anc_unit, recno, j.list, j.count + 1);
  GaatRecord rec;
  rec.fnode = body.w[1], rec.tnode = body.w[2], rec.lpoly = 0, rec.rpoly = 0;
  rec.length = ARCLEN(body.xy, n);
  rec.number = recno, rec.user_id = body.w[0], rec.value = body.w[0];
  GAATWRT(korblk.aat, rec, recno);
  return true;
}

// What the builder hands to the writer's thread, in the order in which it would do it itself:
// the active-segment tree (entries that become active, with their ends, and entries that end),
// the ancestor lists (new lists, additions, copies) and the finished arcs.
enum OpKind : int32_t { kTreeAdd, kTreeRemove, kAncNew, kAncAdd, kAncCopy, kArcDone };
struct Op {
  int32_t kind, a, b, c;
  double ends[4];
};

// A failure on the writer's thread, taken to the builder's (which issues it).
struct ThreadFailure {
  std::string routine, text;
  bool has_value = false;
  int32_t value = 0;
};

[[noreturn]] void throw_failure(const char* routine, const char* text, const int32_t* value) {
  ThreadFailure f;
  if (routine) f.routine = routine;
  f.text = text;
  if (value) f.has_value = true, f.value = *value;
  throw f;
}

// The writer's thread: it keeps the active-segment tree (with its own copy of the entries' ends,
// compared by KOMTRE), the ancestor lists (by the names the builder gave them) and writes the
// arcs, doing each step in the order the builder handed them, as the builder would have done
// them itself. A crossing that KOMTRE reports, and any failure, stops it; the builder issues
// the messages at its next message of any kind, or at the end of the sweep, before anything else.
class Recorder;
thread_local Recorder* recording = nullptr;
thread_local const double (*kom_ends)[4] = segblk.ends;

class Recorder {
 public:
  ~Recorder() { stop(); }

  bool start() {
    stop();
    try {
      jobs_.resize(kJobs);
      area_.assign(static_cast<size_t>(hepblk.tree_size > 0 ? hepblk.tree_size : 4), 0);
      heads_.assign(static_cast<size_t>(kWorkWords) + 1, 0);
      filling_.reserve(kChunkOps);
    } catch (const std::bad_alloc&) {
      return false;
    }
    BTINIT(area_.data(), static_cast<int32_t>(area_.size()));
    handed_ = written_ = 0;
    published_ = done_ = 0;
    halted_ = stopping_ = false;
    failure_ = ThreadFailure{};
    failed_ = crossed_ = false;
    pending_.clear();
    full_.clear();
    filling_.clear();
    static bool hooked = false;
    if (!hooked) {
      // Before the libraries' end hooks remove what was being written, the thread is gone.
      BASE_AtExit([] { arc_writer_stop(); });
      hooked = true;
    }
    return kor_start_thread([this] { thread_ = std::thread([this] { run(); }); });
  }

  bool running() const { return thread_.joinable(); }

  // The builder's thread.
  Op& op() {
    if (filling_.size() >= kChunkOps) publish();
    filling_.emplace_back();
    return filling_.back();
  }
  // The job to fill next, once the thread has written the one that had its place.
  ArcJob& next_job() {
    if (handed_ - written_seen_ >= kJobs) {
      publish();
      std::unique_lock<std::mutex> lock(m_);
      changed_.wait(lock, [this] { return handed_ - written_ < kJobs || halted_; });
      written_seen_ = written_;
      if (handed_ - written_ >= kJobs) {
        lock.unlock();
        sync();
      }
    }
    return jobs_[handed_ % kJobs];
  }
  void hand_job() {
    Op& o = op();
    o.kind = kArcDone;
    o.a = static_cast<int32_t>(handed_ % kJobs);
    ++handed_;
  }

  // Waits until the thread has done everything handed to it, then issues what it left to
  // issue (a crossing or a failure ends the command).
  void sync() {
    if (!running()) return;
    publish();
    {
      std::unique_lock<std::mutex> lock(m_);
      changed_.wait(lock, [this] { return done_ == published_ || halted_; });
    }
    for (const auto& [error, text] : pending_) {
      if (error)
        ERROR(text, -1);
      else
        NONFTL(text, -1);
    }
    pending_.clear();
    if (failed_) {
      const ThreadFailure f = failure_;
      stop();
      if (f.has_value) MESINT(f.value);
      if (!f.routine.empty()) MESRTN(f.routine);
      FATAL(f.text, -1);
    }
  }

  void finish() {
    if (!running()) return;
    sync();
    stop();
  }

  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
      changed_.notify_all();
    }
    thread_.join();
    std::vector<ArcJob>().swap(jobs_);
    std::vector<int32_t>().swap(area_);
    std::vector<int32_t>().swap(heads_);
    full_.clear();
    filling_.clear();
  }

  // The writer's thread, from KOMTRE: a message to issue, and the command to end by it.
  void message(bool error, std::string text) {
    pending_.emplace_back(error, std::move(text));
    if (error) crossed_ = true;
  }

 private:
  static constexpr uint64_t kJobs = 64;
  static constexpr size_t kChunkOps = 1024, kChunksAhead = 8;

  void publish() {
    if (filling_.empty()) return;
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [this] { return full_.size() < kChunksAhead || halted_; });
    published_ += filling_.size();
    full_.push_back(std::move(filling_));
    filling_ = std::vector<Op>();
    if (!spare_.empty()) {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
    filling_.clear();
    filling_.reserve(kChunkOps);
    changed_.notify_all();
  }

  void run() {
    recording = this;
    kom_ends = ends_;
    cross_failure_handler(throw_failure);
    std::vector<Op> chunk;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_);
        if (!chunk.empty()) {
          done_ += chunk.size();
          chunk.clear();
          spare_.push_back(std::move(chunk));
          chunk = std::vector<Op>();
          changed_.notify_all();
        }
        changed_.wait(lock, [this] { return stopping_ || !full_.empty(); });
        if (stopping_) return;
        chunk = std::move(full_.front());
        full_.pop_front();
        changed_.notify_all();
      }
      try {
        for (const Op& o : chunk) {
          apply(o);
          if (crossed_) break;
        }
      } catch (const ThreadFailure& f) {
        failure_ = f;
        failed_ = true;
      } catch (const std::bad_alloc&) {
        failure_ = ThreadFailure{"", "Unable to allocate virtual memory.", false, 0};
        failed_ = true;
      }
      if (crossed_ || failed_) {
        std::lock_guard<std::mutex> lock(m_);
        halted_ = true;
        changed_.notify_all();
        return;
      }
    }
  }

  void apply(const Op& o) {
    switch (o.kind) {
      case kTreeAdd: {
        std::copy(o.ends, o.ends + 4, ends_[o.a]);
        int32_t node = 0;
        BTADD(area_.data(), static_cast<int32_t>(area_.size()), o.a, KOMTRE, node);
        if (node <= 0) throw_failure(nullptr, "TREE FULL (HEPPUT)", nullptr);
        nodes_[o.a] = node;
        break;
      }
      case kTreeRemove: {
        int32_t status = 0;
        BTRMOV(area_.data(), static_cast<int32_t>(area_.size()), o.a, KOMTRE, nodes_[o.a], status);
        if (status != 0) throw_failure(nullptr, "TREE ELEMENT NOT FOUND (HEPGET)", nullptr);
        break;
      }
      case kAncNew:
        ANCPTR(heads_[static_cast<size_t>(o.a)]);
        break;
      case kAncAdd:
        ANCADD(heads_[static_cast<size_t>(o.a)], o.b);
        break;
      case kAncCopy:
        ANCCPY(heads_[static_cast<size_t>(o.a)], heads_[static_cast<size_t>(o.b)], o.c);
        break;
      case kArcDone: {
        ArcJob& j = jobs_[static_cast<size_t>(o.a)];
        ANCGET(heads_[static_cast<size_t>(j.handle)], kAncestorMax, j.list, j.count);
        if (!write_job(j)) throw_failure(nullptr, "Unable to write arc (ARCWRT).", nullptr);
        std::lock_guard<std::mutex> lock(m_);
        ++written_;
        changed_.notify_all();
        break;
      }
      default:
        break;
    }
  }

  std::mutex m_;
  std::condition_variable changed_;
  std::deque<std::vector<Op>> full_;
  std::vector<std::vector<Op>> spare_;
  uint64_t published_ = 0, done_ = 0;  // ops handed over and done
  uint64_t written_ = 0;               // jobs written
  bool halted_ = false, stopping_ = false;
  // The builder's thread's.
  alignas(64) std::vector<Op> filling_;
  uint64_t handed_ = 0, written_seen_ = 0;
  // The writer's thread's (read by the builder's once the thread has halted or drained).
  alignas(64) std::vector<ArcJob> jobs_;
  std::vector<int32_t> area_;   // the tree
  std::vector<int32_t> heads_;  // ancestor list heads by the builder's names
  double ends_[kActiveCapacity + 1][4] = {};
  int32_t nodes_[kActiveCapacity + 1] = {};
  std::vector<std::pair<bool, std::string>> pending_;
  ThreadFailure failure_;
  bool failed_ = false, crossed_ = false;
  std::thread thread_;
};

Recorder recorder;
ArcJob inline_job;

// The builder's hooks while the recorder runs.
void tree_add(int32_t e) {
  Op& o = recorder.op();
  o.kind = kTreeAdd;
  o.a = e;
  std::copy(segblk.ends[e], segblk.ends[e] + 4, o.ends);
}
void tree_remove(int32_t e) {
  Op& o = recorder.op();
  o.kind = kTreeRemove;
  o.a = e;
}
// A new arc's list is named by its arc record, which the arc keeps until it is written.
void anc_new(int32_t arc, int32_t& head) {
  head = arc;
  Op& o = recorder.op();
  o.kind = kAncNew;
  o.a = arc;
}
void anc_add(int32_t head, int32_t value) {
  Op& o = recorder.op();
  o.kind = kAncAdd;
  o.a = head;
  o.b = value;
}
void anc_copy(int32_t source, int32_t target, int32_t mode) {
  Op& o = recorder.op();
  o.kind = kAncCopy;
  o.a = source;
  o.b = target;
  o.c = mode;
}
void before_error() { recorder.sync(); }

// The builder's hooks go to the writer's thread (on) or back to the builder's own work (off).
void route_hooks(bool on) {
  bldhok.tree_add = on ? tree_add : nullptr;
  bldhok.tree_remove = on ? tree_remove : nullptr;
  bldhok.anc_new = on ? anc_new : nullptr;
  bldhok.anc_add = on ? anc_add : nullptr;
  bldhok.anc_copy = on ? anc_copy : nullptr;
  bldhok.before_error = on ? before_error : nullptr;
}

}  // namespace

void arc_writer_start() {
  if (kor_threads() < 3 || !recorder.start()) return;
  route_hooks(true);
  vec_pipe_before_messages(arc_writer_sync);
}
void arc_writer_sync() { recorder.sync(); }
void arc_writer_finish() {
  recorder.finish();
  vec_pipe_before_messages(nullptr);
  route_hooks(false);
}
void arc_writer_stop() { recorder.stop(); }

double ARCLEN(const double* xy, int32_t n) {
  double s = 0;
  for (int32_t k = 1; k < n; ++k) {
    const double dx = xy[2 * k] - xy[2 * k - 2], dy = xy[2 * k + 1] - xy[2 * k - 1];
    s += std::sqrt(dx * dx + dy * dy);
  }
  return s;
}

void ARCWRT(const int32_t& arc, const int32_t& left, const int32_t& right, const int32_t& side,
            const int32_t& sequence) {
  const int32_t value = ARCFLD(arc, kArcValue, "ARCWRT");
  const int32_t from = ARCFLD(arc, kArcFrom, "ARCWRT");
  const int32_t to = ARCFLD(arc, kArcTo, "ARCWRT");
  const int32_t npts = ARCFLD(arc, kArcPoints, "ARCWRT");
  int32_t p = ARCFLD(arc, kArcFirst, "ARCWRT");
  const int32_t anc = ARCFLD(arc, kArcAncestors, "ARCWRT");
  if (npts > kArcMaxPoints) FATAL("Too many points (ARCWRT).", -1);
  ARCDLT(arcblk.base, arc);

  const bool threaded = recorder.running();
  ArcJob& j = threaded ? recorder.next_job() : inline_job;
  ArcBody& body = j.body;
  int32_t n = 0;
  for (int32_t k = 0; p != 0; ++k) {
    if (k >= npts) FATAL("Too many points (ARCWRT).", -1);
    double xy[2];
    int32_t next = 0;
    PNTGET(p, xy, next);
    PNTDEL(p);
    // A point equal to the one before it is written once.
    if (n == 0 || xy[0] != body.xy[2 * n - 2] || xy[1] != body.xy[2 * n - 1]) {
      body.xy[2 * n] = xy[0], body.xy[2 * n + 1] = xy[1];
      ++n;
    }
    p = next;
  }

  // The builder marks an unknown polygon by -1; KORVEL's arcs have none on either side.
  int32_t l = left == -1 ? 0 : left, r = right == -1 ? 0 : right;
  if (side > 0) r = side;
  if (side < 0) l = -side;
  body.w[0] = value, body.w[1] = from, body.w[2] = to, body.w[3] = l, body.w[4] = r, body.w[5] = n;
  j.sequence = sequence;
  if (threaded) {
    j.handle = anc;
    recorder.hand_job();
    return;
  }
  ANCGET(anc, kAncestorMax, j.list, j.count);
  if (!write_job(j)) FATAL("Unable to write arc (ARCWRT).", -1);
}

int32_t KOMTRE(const int32_t& a, const int32_t& b) {
  if (a == b) return 0;
  // The end points straight from the active segment table (as SEGKEY gives them).
  if (a < 1 || a > kActiveCapacity || b < 1 || b > kActiveCapacity) {
    if (recording) throw_failure(nullptr, "BAD JPTR (SEGKEY)", nullptr);
    FATAL("BAD JPTR (SEGKEY)", -1);
  }
  const double* ak = kom_ends[a];
  const double* an = kom_ends[a] + 2;
  const double* bk = kom_ends[b];
  const double* bn = kom_ends[b] + 2;
  if (std::max(an[0], ak[0]) < std::min(bn[0], bk[0])) return -1;
  if (std::max(bn[0], bk[0]) < std::min(an[0], ak[0])) return 1;
  double x = 0, y = 0;
  int32_t side = 0;
  CROSS(an[0], an[1], ak[0], ak[1], bn[0], bn[1], bk[0], bk[1], x, y, side);
  if (side != 0) return side;
  if (komblk.report == 0) return 1;
  const std::string seg1 = "Seg1 = " + f15_5(an[0]) + f15_5(an[1]) + f15_5(ak[0]) + f15_5(ak[1]);
  const std::string seg2 = "Seg2 = " + f15_5(bn[0]) + f15_5(bn[1]) + f15_5(bk[0]) + f15_5(bk[1]);
  const std::string at = "Intersection coordinate =" + f15_5(x) + f15_5(y);
  const char* advice = "Use THIN option instead of NOTHIN or increase the thickness if using THIN option.";
  if (recording) {
    // On the writer's thread the builder issues them, in this order, before anything else.
    for (const std::string* t : {&kIntersection, &seg1, &seg2, &at}) recording->message(false, *t);
    if (komblk.quiet == 0)
      recording->message(true, advice);
    else
      komblk.crossed = 1;
    return 0;
  }
  NONFTL(kIntersection, -1);
  NONFTL(seg1, -1);
  NONFTL(seg2, -1);
  NONFTL(at, -1);
  if (komblk.quiet == 0)
    ERROR(advice, -1);
  else
    komblk.crossed = 1;
  return 0;
}

void KOMRST() { komblk.report = 0; }
void KOMQUI() { komblk.quiet = 1; }
void KOMSTA(int32_t& flag) { flag = komblk.crossed; }

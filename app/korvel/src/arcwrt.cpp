// The arc writer of the topology builder and the order of its active segments.
#include "korvel/arcwrt.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "build/arctab.h"
#include "build/segtab.h"
#include "cross/anc.h"
#include "cross/cross.h"
#include "korvel/korvel.h"
#include "korvel/vecpipe.h"
#include "mobase/exit.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "mofeat/arc.h"
#include "mogridio/gaat.h"

KomtreBlock komblk;

namespace {

// The record ARCWT takes: user id, from-node, to-node, left and right polygon, vertex count,
// then the vertices.
struct ArcBody {
  int32_t w[6];
  double xy[2 * kArcMaxPoints];
};
static_assert(offsetof(ArcBody, xy) == 6 * sizeof(int32_t), "vertices follow the six words");

// An arc taken from the builder's tables, to be written: its body (points in the order of the
// arc table, consecutive equal points once), its ends and polygons before any reversal, its
// sequence and ancestors.
struct ArcJob {
  ArcBody body;
  int32_t sequence = 0;
  int32_t count = 0;  // ancestors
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

// The writer's thread: the builder hands it the arcs it takes from its tables, through a ring
// of jobs, and goes on with the sweep; the arcs are written in the order they were handed.
class ArcWriterThread {
 public:
  ~ArcWriterThread() { stop(); }

  bool start() {
    stop();
    try {
      jobs_.resize(kJobs);
    } catch (const std::bad_alloc&) {
      return false;
    }
    handed_ = written_ = 0;
    failed_.store(false);
    stopping_ = false;
    static bool hooked = false;
    if (!hooked) {
      // Before the libraries' end hooks remove what was being written, the thread is gone.
      BASE_AtExit([] { arc_writer_stop(); });
      hooked = true;
    }
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      std::vector<ArcJob>().swap(jobs_);
      return false;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return true;
  }

  bool running() const { return thread_.joinable(); }

  // The builder's thread: the job to fill next (waiting for room), then handed over.
  ArcJob& next_job() {
    if (failed_.load(std::memory_order_relaxed)) unable();
    std::unique_lock<std::mutex> lock(m_);
    if (handed_ - written_ >= kJobs) {
      waiting_ = true;
      changed_.wait(lock, [this] { return handed_ - written_ < kJobs || failed_.load(); });
      waiting_ = false;
    }
    if (failed_.load()) {
      lock.unlock();
      unable();
    }
    return jobs_[handed_ % kJobs];
  }
  void hand() {
    std::lock_guard<std::mutex> lock(m_);
    ++handed_;
    changed_.notify_all();
  }

  // Waits for every arc handed to be written; a failure ends the command.
  void finish() {
    if (!running()) return;
    {
      std::unique_lock<std::mutex> lock(m_);
      waiting_ = true;
      changed_.wait(lock, [this] { return written_ == handed_ || failed_.load(); });
      waiting_ = false;
    }
    stop();
    if (failed_.load()) unable();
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
  }

 private:
  static constexpr uint64_t kJobs = 64;

  [[noreturn]] static void unable() { FATAL("Unable to write arc (ARCWRT).", -1); }

  void run() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [this] { return stopping_ || written_ < handed_; });
        if (stopping_) return;
      }
      if (!write_job(jobs_[written_ % kJobs])) {
        std::lock_guard<std::mutex> lock(m_);
        failed_.store(true);
        changed_.notify_all();
        return;
      }
      std::lock_guard<std::mutex> lock(m_);
      ++written_;
      changed_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable changed_;
  std::vector<ArcJob> jobs_;
  uint64_t handed_ = 0, written_ = 0;
  bool stopping_ = false, waiting_ = false;
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

ArcWriterThread writer_thread;
ArcJob inline_job;

}  // namespace

void arc_writer_start() {
  if (kor_threads() >= 3) writer_thread.start();
}
void arc_writer_finish() { writer_thread.finish(); }
void arc_writer_stop() { writer_thread.stop(); }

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

  const bool threaded = writer_thread.running();
  ArcJob& j = threaded ? writer_thread.next_job() : inline_job;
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
  ANCGET(anc, kAncestorMax, j.list, j.count);
  if (threaded) {
    writer_thread.hand();
    return;
  }
  if (!write_job(j)) FATAL("Unable to write arc (ARCWRT).", -1);
}

int32_t KOMTRE(const int32_t& a, const int32_t& b) {
  if (a == b) return 0;
  // The end points straight from the active segment table (as SEGKEY gives them).
  if (a < 1 || a > kActiveCapacity || b < 1 || b > kActiveCapacity) FATAL("BAD JPTR (SEGKEY)", -1);
  const double* ak = segblk.e[a].key;
  const double* an = segblk.e[a].near;
  const double* bk = segblk.e[b].key;
  const double* bn = segblk.e[b].near;
  if (std::max(an[0], ak[0]) < std::min(bn[0], bk[0])) return -1;
  if (std::max(bn[0], bk[0]) < std::min(an[0], ak[0])) return 1;
  double x = 0, y = 0;
  int32_t side = 0;
  CROSS(an[0], an[1], ak[0], ak[1], bn[0], bn[1], bk[0], bk[1], x, y, side);
  if (side != 0) return side;
  if (komblk.report == 0) return 1;
  NONFTL("An intersection was detected while assembling lines.", -1);
  const std::string seg1 = "Seg1 = " + f15_5(an[0]) + f15_5(an[1]) + f15_5(ak[0]) + f15_5(ak[1]);
  const std::string seg2 = "Seg2 = " + f15_5(bn[0]) + f15_5(bn[1]) + f15_5(bk[0]) + f15_5(bk[1]);
  const std::string at = "Intersection coordinate =" + f15_5(x) + f15_5(y);
  NONFTL(seg1, -1);
  NONFTL(seg2, -1);
  NONFTL(at, -1);
  if (komblk.quiet == 0)
    ERROR("Use THIN option instead of NOTHIN or increase the thickness if using THIN option.", -1);
  else
    komblk.crossed = 1;
  return 0;
}

void KOMRST() { komblk.report = 0; }
void KOMQUI() { komblk.quiet = 1; }
void KOMSTA(int32_t& flag) { flag = komblk.crossed; }

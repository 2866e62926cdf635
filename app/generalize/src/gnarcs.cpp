// Arc generalisation: every arc weeded into a temporary ARC file that then replaces the old
// one; lengths, sections and regions follow.
#include "generalize/gnarcs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/signals.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/geom.h"
#include "mofeat/qiro.h"
#include "regsys/mainrg2.h"
#include "secsys/mainsc.h"
#include "secsys/vscratch.h"

// Thins the vertices of a coverage's arcs and swaps the result in. GNARCS reads arcs in batches,
// hands each batch to Weeders, and writes the thinned arcs under their old numbers to a temporary
// file, keeping the new lengths in memory. Sections and regions are brought in line while that
// file is still temporary; only then does it take the place of the old one and the lengths go to
// the AAT. Units holds the open files and clears them up on early returns, and Weeders shares out
// a batch with a mutex and an atomic counter.
GnarcsBlock gnablk;

namespace {

// Byte offset of LENGTH in an AAT record: after FNODE#, TNODE#, LPOLY# and RPOLY#.
constexpr size_t kLengthOffset = 16;

// The units of one run, closed on every way out; the temporary ARC file goes unless it was
// renamed into place.
struct Units {
  Fstr cover;
  int32_t in = 0, out = 0, aat = 0;
  bool keep_temp = false;
  ~Units() { close(); }
  // Can run twice: the handles are zeroed and keep_temp is set, so the destructor finds nothing
  // left to do after an explicit call. The files are closed before the temporary one is deleted.
  void close() {
    if (in) ARCCLS(in);
    if (out) ARCCLS(out);
    if (aat) INFCLS(aat);
    in = out = aat = 0;
    if (!keep_temp) {
      int32_t st = 0;
      ARCDEL(cover, 2, st);
      keep_temp = true;
    }
  }
};

void fail(const char* text, Fstr cover) {
  MESCHR(cover, LENCHR(cover), -1);
  NONFTL(text, -1);
}

// Relative positions of the vertices along the arc, in per cent, single precision.
void positions_of(const double* xy, int32_t n, std::vector<float>& pos) {
  pos.assign(static_cast<size_t>(n > 0 ? n : 1), 0.0f);
  for (int32_t k = 1; k < n; ++k) {
    const double dx = xy[2 * k] - xy[2 * k - 2], dy = xy[2 * k + 1] - xy[2 * k - 1];
    pos[static_cast<size_t>(k)] = pos[static_cast<size_t>(k - 1)] + static_cast<float>(std::sqrt(dx * dx + dy * dy));
  }
  // The total is saved first because the loop overwrites the last entry. Steps of 3 and 1 give 0,
  // 3, 4 and then 0, 75, 100. An arc of no length gets 0 everywhere except 100 at its last vertex.
  const float last = n > 1 ? pos[static_cast<size_t>(n - 1)] : 0.0f;
  for (int32_t k = 1; k < n; ++k)
    pos[static_cast<size_t>(k)] = last > 0 ? pos[static_cast<size_t>(k)] / last * 100.0f : (k == n - 1 ? 100.0f : 0.0f);
}

double length_of(const double* xy, int32_t n) {
  double s = 0;
  for (int32_t k = 1; k < n; ++k) {
    const double dx = xy[2 * k] - xy[2 * k - 2], dy = xy[2 * k + 1] - xy[2 * k - 1];
    s += std::sqrt(dx * dx + dy * dy);
  }
  return s;
}

// One arc of a batch: its record as read, its vertices (weeded in place), their relative
// positions and its new length.
struct Arc {
  std::vector<int32_t> rec;
  std::vector<double> xy;
  std::vector<float> pos;
  int32_t n = 0;
  double length = 0;
};

// Arcs are read, weeded and written a batch at a time: read and written in order on the
// caller's thread, weeded on as many threads as the setting allows, each arc by itself.
constexpr size_t kBatchArcs = 512;
constexpr int64_t kBatchVertices = 1 << 18;

void weed(Arc& a, bool maintain, int32_t kind, double tolerance) {
  if (maintain)
    positions_of(a.xy.data(), a.n, a.pos);
  else
    a.pos.assign(1, -1.0f);
  if (kind == 2) {
    int32_t m = a.n;
    REDBND(a.xy.data(), a.n, tolerance, m);
    a.n = m;
  } else {
    DWEED(a.xy.data(), a.n, a.pos.data(), tolerance);
  }
  a.length = length_of(a.xy.data(), a.n);
}

// Threads that weed the arcs of a batch with the caller's thread.
class Weeders {
 public:
  Weeders(int32_t threads, bool maintain, int32_t kind, double tolerance)
      : maintain_(maintain), kind_(kind), tolerance_(tolerance) {
    base::with_command_signals_blocked([&] {
      // The caller's thread counts as one, so a setting of 4 starts 3 threads, and 1 starts none.
      // If the system refuses a thread, the run goes on with those it has.
      for (int32_t i = 1; i < threads; ++i) {
        try {
          threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
          break;
        }
      }
    });
  }
  ~Weeders() {
    {
      std::lock_guard<std::mutex> lock(m_);
      // Set under the lock, so a thread that has just tested the condition and is about to sleep
      // cannot miss it.
      stop_ = true;
      changed_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
  }

  // Weeds arcs[0 .. n - 1]; what a thread throws is thrown here.
  void weed_all(std::vector<Arc>& arcs, size_t n) {
    if (threads_.empty()) {
      for (size_t i = 0; i < n; ++i) weed(arcs[i], maintain_, kind_, tolerance_);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      arcs_ = &arcs;
      count_ = n;
      next_.store(0);
      // Each thread must report back, even one that finds no arcs left. Otherwise a late thread
      // could still be reading arcs_ and count_ while the next batch changes them.
      working_ = threads_.size();
      ++batch_;
      changed_.notify_all();
    }
    work();
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [this] { return working_ == 0; });
    if (failure_) {
      std::exception_ptr e = failure_;
      failure_ = nullptr;
      std::rethrow_exception(e);
    }
  }

 private:
  // The threads take the arcs a few at a time (most arcs are short).
  void work() {
    constexpr size_t kTake = 16;
    // With 40 arcs the counter hands out 0, 16 and 32, the last take stopping at 39; the next draw
    // gives 48 and ends the loop.
    for (size_t i; (i = next_.fetch_add(kTake)) < count_;)
      for (size_t j = i; j < i + kTake && j < count_; ++j) weed((*arcs_)[j], maintain_, kind_, tolerance_);
  }
  void serve() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_);
        // seen keeps a thread that has finished early from taking the same batch again; it sleeps
        // until batch_ moves on.
        changed_.wait(lock, [&] { return stop_ || batch_ != seen; });
        if (stop_) return;
        seen = batch_;
      }
      std::exception_ptr e;
      // An exception that left the thread function would end the process. It is kept for weed_all
      // to rethrow, and working_ still goes down, so the caller does not wait for ever.
      try {
        work();
      } catch (...) {
        e = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(m_);
      if (e && !failure_) failure_ = e;
      --working_;
      // notify_all, since the caller and idle threads wait on the same condition variable and a
      // single wake-up could reach the wrong one.
      changed_.notify_all();
    }
  }

  const bool maintain_;
  const int32_t kind_;
  const double tolerance_;
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<Arc>* arcs_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  size_t working_ = 0;
  uint64_t batch_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

}  // namespace

void GNARCS(Fstr cover, const double& tolerance, const int32_t& kind, int32_t& status) {
  // Written as a negation so that NaN is refused too.
  if (!(tolerance > 0)) {
    NONFTL("The generalize tolerance must be greater than zero", -1);
    status = -1;
    return;
  }
  Units u;
  u.cover = cover;
  // Until ARCCRE succeeds there is no temporary file of this run, so a failed open must not delete
  // one.
  u.keep_temp = true;
  ARCOPN(u.in, cover, 1, 1, status);
  if (status != 0) {
    u.in = 0;
    fail("Cannot open ARC file under %1%", cover);
    return;
  }
  ARCCRE(u.out, cover, 1, 2, status);
  if (status != 0) {
    u.out = 0;
    fail("Cannot create temporary ARC file under %1%", cover);
    return;
  }
  u.keep_temp = false;

  int32_t regions = 0;
  REGEXI(cover, "*", regions);
  int32_t scan = 0;
  COPEN(scan, cover, mofeat::kScanSections, status);
  if (status != 0) {
    fail("Cannot open %1% for scanning", cover);
    return;
  }
  Ftext<32> entry;
  int32_t entry_kind = 0, st = 0;
  CENTRY(scan, entry, entry_kind, st);
  CCLOSE(scan);
  const bool sections = st == 0 && entry_kind == mofeat::kScanSections;
  const bool maintain = sections || regions != 0;
  VScratch arcref, posfile;
  if (maintain && (arcref.create() != 0 || posfile.create() != 0)) {
    fail("Cannot open %1% for scanning", cover);
    status = -1;
    return;
  }
  status = 0;

  // The AAT, when there is one: its new lengths are written once the new arcs are in place.
  {
    Ftext<128> dir;
    Ftext<8> word;
    Ftext<32> prefix, table;
    INFARC(cover, dir, word, prefix);
    INFNAM(prefix, mofeat::kTabAat, table, st);
    int32_t nrec = 0, reclen = 0;
    if (st == 0) VIVIRU(table, dir, word, 2, u.aat, nrec, reclen, st);
    // A coverage without an AAT that can be opened is still generalised; the lengths are then
    // simply not written.
    if (st != 0) u.aat = 0;
  }
  int32_t precision = 0;
  CTYPE(cover, precision);

  int32_t count = 0, maxpts = 0;
  ARCREC(u.in, count);
  ARCMAX(u.in, maxpts);
  const size_t words = static_cast<size_t>(mofeat::arc_words(maxpts > 0 ? maxpts : 1));
  std::vector<Arc> batch(std::min<size_t>(kBatchArcs, static_cast<size_t>(count > 0 ? count : 1)));
  std::vector<double> lengths;
  int64_t vin = 0, vout = 0;
  int32_t arcs_in = 0, arcs_out = 0;
  // Declared after batch, so it is destroyed first: on an early exit the threads are joined before
  // the arcs they work on are freed.
  Weeders weeders(gnablk.threads, maintain, kind, tolerance);
  for (int32_t k = 1; k <= count;) {
    // Read a batch.
    const int32_t first = k;
    size_t b = 0;
    int64_t vertices = 0;
    // The vertex limit is tested before a read, so the last arc may carry the batch past it, and
    // an arc larger than the limit still gets in.
    while (k <= count && b < batch.size() && vertices < kBatchVertices) {
      Arc& a = batch[b];
      a.rec.resize(words);
      ARCRDR(u.in, k, a.rec.data(), maxpts, st);
      if (st != 0) {
        status = st;
        fail("Cannot open ARC file under %1%", cover);
        return;
      }
      a.n = a.rec[mofeat::kArcCount];
      ++arcs_in;
      vin += a.n;
      vertices += a.n;
      a.xy.resize(static_cast<size_t>(2 * (a.n > 0 ? a.n : 1)));
      if (a.n > 0) std::memcpy(a.xy.data(), a.rec.data() + mofeat::kArcHead, sizeof(double) * 2 * a.n);
      ++b, ++k;
    }
    weeders.weed_all(batch, b);
    // Write it.
    for (size_t i = 0; i < b; ++i) {
      Arc& a = batch[i];
      // k has already moved past the batch, so numbers are counted from first: with first 513, the
      // third arc is written as 515.
      const int32_t at = first + static_cast<int32_t>(i);
      const int32_t n = a.n;
      a.rec[mofeat::kArcCount] = n;
      if (n > 0) std::memcpy(a.rec.data() + mofeat::kArcHead, a.xy.data(), sizeof(double) * 2 * n);
      ARCWTR(u.out, at, a.rec.data(), st);
      if (st != 0) {
        status = st;
        fail("Cannot create temporary ARC file under %1%", cover);
        return;
      }
      ++arcs_out;
      vout += n;
      if (maintain) {
        const int32_t ref[2] = {at, 1};
        VWRITE(arcref.unit(), at, ref, 2);
        std::vector<int32_t> pw(static_cast<size_t>(n));
        if (n > 0) std::memcpy(pw.data(), a.pos.data(), sizeof(float) * n);
        VWRITE(posfile.unit(), at, pw.data(), n);
      }
      lengths.push_back(a.length);
    }
  }

  if (maintain) {
    if (sections) {
      MAINSC(u.out, arcref.unit(), posfile.unit(), cover, cover, cover, 6, st);
      if (st != 0) {
        status = st;
        fail("Unable to maintain sections in %1%", cover);
        return;
      }
    }
    if (regions != 0) {
      MAINRG2(cover, cover, arcref.unit(), st);
      if (st != 0) {
        status = st;
        fail("Cannot maintain regions in %1%", cover);
        return;
      }
    }
    arcref.close();
    posfile.close();
  }

  const int32_t aat = u.aat;
  // Taken out of u so that close() leaves the AAT open, as the lengths are written after the files
  // are swapped. keep_temp is raised for that one call, since the temporary file has to outlive
  // it.
  u.aat = 0;
  u.keep_temp = true;
  u.close();
  u.keep_temp = false;
  ARCDEL(cover, 1, status);
  if (status != 0) {
    if (aat) INFCLS(aat);
    fail("Cannot delete old arc file under %1%", cover);
    return;
  }
  ARCREN(cover, 1, status);
  if (status != 0) {
    if (aat) INFCLS(aat);
    fail("Cannot rename new arc file under %1%", cover);
    return;
  }
  u.keep_temp = true;
  if (aat) {
    int32_t reclen = 0;
    INFINF(aat, 2, reclen);
    // Rounds the record's bytes up to whole words and adds two spare: 30 bytes give 8 + 2 = 10
    // words.
    std::vector<int32_t> row(static_cast<size_t>((reclen + 3) / 4 + 2));
    for (int32_t k = 1; k <= static_cast<int32_t>(lengths.size()); ++k) {
      INFGET(aat, k, row.data(), st);
      if (st != 0) continue;
      char* bytes = reinterpret_cast<char*>(row.data());
      const double len = lengths[static_cast<size_t>(k - 1)];
      // Precision 2 holds the length as an 8-byte double, otherwise it is a 4-byte float; the
      // wrong size would run into the bytes that follow or leave half a value.
      if (precision == 2) {
        std::memcpy(bytes + kLengthOffset, &len, sizeof len);
      } else {
        const float f = static_cast<float>(len);
        std::memcpy(bytes + kLengthOffset, &f, sizeof f);
      }
      INFPUT(aat, k, row.data(), st);
      if (st != 0) {
        // The arcs are generalised but their lengths could not follow: the coverage is wrong.
        INFCLS(aat);
        fail("Cannot write the arc attribute table of %1%", cover);
        status = st;
        return;
      }
    }
    INFCLS(aat);
  }

  MESCHR(cover, LENCHR(cover), -1);
  INFORM("Generalized coverage %1%", -1);
  MESINT(static_cast<int32_t>(vin));
  MESINT(arcs_in);
  INFORM("From: %1% Vertices and %2% Arcs", -1);
  MESINT(static_cast<int32_t>(vout));
  MESINT(arcs_out);
  INFORM("To  : %1% Vertices and %2% Arcs", -1);
  status = 0;
}

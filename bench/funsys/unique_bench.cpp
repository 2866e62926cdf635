// The distinct values of an item through zemexec ([LISTUNIQUE], the list [GETUNIQUE] shows):
// - on QIRO tables of 20,000 and 200,000 records with 1,000 distinct values, beside sort -u of
//   the same values; the peak memory of the larger run stays near the smaller one's (the
//   values go through the external sort's work area, never all at once);
// - on 1,000,000 records with 500,000 distinct values, beside sqlite3 running SELECT DISTINCT
//   on a table of the same values; the list takes the room of its values.
//
//   funsys_bench [records [work-directory]]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/process.h"

namespace {

const std::string kBin = MORVANE_BIN_DIR;

// A table "big" of `records` records with `distinct` values (a numeric item and a character
// one), the same values as text, and a SQLite table of them, made once.
bool make(const std::string& work, long records, long distinct) {
  const std::string tag = std::to_string(records) + "_" + std::to_string(distinct);
  const std::string ws = work + "/ws" + tag;
  if (bench::exists(ws)) return true;
  const std::string txt = work + "/values" + tag + ".txt";
  std::ofstream fix(work + "/big.fix"), values(txt);
  fix << "table big\n  item V 8 12 F 2\n  item C 16 16 C\n  rows\n";
  for (long i = 1; i <= records; ++i) {
    const long v = (i * 7919) % distinct;
    fix << "    " << v << ".5 c" << v << "\n";
    values << v << ".5\n";
  }
  fix << "end\n";
  fix.close();
  values.close();
  const std::string db = work + "/values" + tag + ".db";
  std::remove(db.c_str());
  return bench::timed(kBin + "/zemfix build " + work + "/big.fix " + ws).status == 0 &&
         bench::timed("sqlite3 " + db + " 'create table big (v real)' '.import " + txt + " big'").status == 0;
}

struct Run {
  bench::Measure ours, peer;
  bool ok = false;
};

// [LISTUNIQUE] of item V beside the peer's command line.
Run listunique(const std::string& work, long records, long distinct, const std::string& peer) {
  Run r;
  const std::string ws = work + "/ws" + std::to_string(records) + "_" + std::to_string(distinct);
  bench::write_file(work + "/m.qex", "&TYPE count [LISTUNIQUE " + ws + "/big -QIRO V " + work + "/out.txt]\n");
  r.ours = bench::timed("cd " + work + " && " + kBin + "/zemexec m.qex > run.txt 2>&1");
  r.peer = bench::timed(peer);
  r.ok = r.ours.status == 0 && r.peer.status == 0 &&
         bench::read_file(work + "/run.txt").find("count " + std::to_string(distinct)) != std::string::npos;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 200000;
  std::string work = argc > 2 ? argv[2] : "";
  if (work.empty()) {
    const char* data = std::getenv("MORVANE_BENCH_DATA");
    work = data ? std::string(data) + "/funsys" : "";
  }
  if (work.empty()) {
    char t[] = "/tmp/unique-bench-XXXXXX";
    if (!::mkdtemp(t)) return 1;
    work = t;
  }
  ::mkdir(work.c_str(), 0700);
  int failed = 0;
  long small_kb = 0;
  for (long n : {records / 10, records}) {
    if (!make(work, n, 1000)) return 1;
    const std::string values = work + "/values" + std::to_string(n) + "_1000.txt";
    const Run r = listunique(work, n, 1000, "sort -u -n " + values + " > " + work + "/sorted.txt");
    failed |= !r.ok;
    std::printf("%7ld records: ours %7.3f s %6.1f MB   sort -u %7.3f s %6.1f MB%s\n", n, r.ours.seconds,
                r.ours.peak_kb / 1024.0, r.peer.seconds, r.peer.peak_kb / 1024.0, r.ok ? "" : "  FAILED");
    if (n == records / 10) {
      small_kb = r.ours.peak_kb;
      continue;
    }
    std::printf("  peak memory %.1f MB for %ld records, %.1f MB for %ld\n", r.ours.peak_kb / 1024.0, n,
                small_kb / 1024.0, records / 10);
    std::printf("BENCH FUNSYS-UNIQUE sort_-u %.3f %.3f %.1f %.1f%s\n", r.ours.seconds, r.peer.seconds,
                r.ours.peak_kb / 1024.0, r.peer.peak_kb / 1024.0, r.ok ? "" : " FAILED");
  }
  // Many distinct values: the best of three runs of each.
  constexpr long kRecords = 1000000, kDistinct = 500000;
  if (!make(work, kRecords, kDistinct)) return 1;
  const std::string db = work + "/values" + std::to_string(kRecords) + "_" + std::to_string(kDistinct) + ".db";
  Run best;
  for (int i = 0; i < 3; ++i) {
    const Run r = listunique(work, kRecords, kDistinct, "sqlite3 " + db + " 'select distinct v from big' > /dev/null");
    if (i == 0) best = r;
    best.ok = best.ok && r.ok;
    if (r.ours.seconds < best.ours.seconds) best.ours = r.ours;
    if (r.peer.seconds < best.peer.seconds) best.peer = r.peer;
  }
  failed |= !best.ok;
  std::printf("%7ld records, %ld distinct: ours %7.3f s %6.1f MB   sqlite3 select distinct %7.3f s %6.1f MB%s\n",
              kRecords, kDistinct, best.ours.seconds, best.ours.peak_kb / 1024.0, best.peer.seconds,
              best.peer.peak_kb / 1024.0, best.ok ? "" : "  FAILED");
  std::printf("BENCH LISTUNIQUE sqlite3_select_distinct %.3f %.3f %.1f %.1f%s\n", best.ours.seconds, best.peer.seconds,
              best.ours.peak_kb / 1024.0, best.peer.peak_kb / 1024.0, best.ok ? "" : " FAILED");
  return failed;
}

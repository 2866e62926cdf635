// The distinct values of an item through zemexec ([LISTUNIQUE], the list [GETUNIQUE] shows)
// on QIRO tables of 20,000 and 200,000 records with 1,000 distinct values, beside sort -u of
// the same values. The peak memory of the larger run stays near the smaller one's: the values
// go through the external sort's work area, never all at once.
//
//   unique_bench [records [work-directory]]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/process.h"

namespace {

const std::string kBin = MORVANE_BIN_DIR;

// A table "big" of `records` records (a numeric item and a character one) and the same values
// as text, made once.
bool make(const std::string& work, long records) {
  const std::string ws = work + "/ws" + std::to_string(records);
  if (bench::exists(ws)) return true;
  std::ofstream fix(work + "/big.fix"), txt(work + "/values" + std::to_string(records) + ".txt");
  fix << "table big\n  item V 8 12 F 2\n  item C 16 16 C\n  rows\n";
  for (long i = 1; i <= records; ++i) {
    const long v = (i * 7919) % 1000;
    fix << "    " << v << ".5 c" << v << "\n";
    txt << v << ".5\n";
  }
  fix << "end\n";
  fix.close();
  return bench::timed(kBin + "/zemfix build " + work + "/big.fix " + ws).status == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 200000;
  std::string work = argc > 2 ? argv[2] : "";
  if (work.empty()) {
    char t[] = "/tmp/unique-bench-XXXXXX";
    if (!::mkdtemp(t)) return 1;
    work = t;
  }
  ::mkdir(work.c_str(), 0700);
  int failed = 0;
  bench::Measure small{};
  for (long n : {records / 10, records}) {
    if (!make(work, n)) return 1;
    const std::string ws = work + "/ws" + std::to_string(n);
    bench::write_file(work + "/m.qex", "&TYPE count [LISTUNIQUE " + ws + "/big -QIRO V " + work + "/out.txt]\n");
    const bench::Measure ours = bench::timed("cd " + work + " && " + kBin + "/zemexec m.qex > run.txt 2>&1");
    const bench::Measure peer =
        bench::timed("sort -u -n " + work + "/values" + std::to_string(n) + ".txt > " + work + "/sorted.txt");
    const bool ok = ours.status == 0 && bench::read_file(work + "/run.txt").find("count 1000") != std::string::npos;
    failed |= !ok;
    std::printf("%7ld records: ours %7.3f s %6.1f MB   sort -u %7.3f s %6.1f MB%s\n", n, ours.seconds,
                ours.peak_kb / 1024.0, peer.seconds, peer.peak_kb / 1024.0, ok ? "" : "  FAILED");
    if (n == records / 10) small = ours;
    else
      std::printf("BENCH FUNSYS-UNIQUE %.3f %.3f %.1f %.1f%s\n", ours.seconds, peer.seconds, ours.peak_kb / 1024.0,
                  small.peak_kb / 1024.0, ok ? "" : " FAILED");
  }
  return failed;
}

// The database gateway beside the back-ends' own tools, with zemexec as the session and the
// probe command as the feature library's caller:
// - fetch: 1,000,000 rows of five columns (integer, double, char(32), date, varchar(64)) read
//   through select cursor slots 16 to 21, beside `sqlite3 DB "select ..."` to /dev/null (and
//   `psql -c "select ..."` for PostgreSQL);
// - copy: a QIRO table of 200,000 records of the same five items copied through slots 22 to
//   30, beside sqlite3's `.import` of the same rows as CSV (and psql's `\copy`).
// The PostgreSQL numbers need a cluster: ZEM_TEST_PGHOST, or none is started
// (scripts/pg-cluster.sh start <dir> starts one).
//
//   dbgw_bench [rows [records [work-directory]]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string kBin = MORVANE_BIN_DIR;

struct Measure {
  int status = -1;
  double seconds = 0;
  long max_rss_kb = 0;
  std::string out;
};

// Runs a program (no shell) with extra environment settings and standard output to a file (or
// /dev/null); wall time and the peak memory of it and the processes it waited for.
Measure run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, const std::string& out = "",
            const std::string& in = "") {
  Measure m;
  std::vector<char*> a;
  for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  std::vector<std::string> e;
  for (char** p = environ; *p; ++p) e.emplace_back(*p);
  for (const auto& s : env) e.push_back(s);
  std::vector<char*> ev;
  for (auto& s : e) ev.push_back(s.data());
  ev.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!in.empty()) posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), ev.data()) != 0) return m;
  struct rusage ru {};
  int ws = 0;
  wait4(pid, &ws, 0, &ru);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  m.max_rss_kb = ru.ru_maxrss;
  posix_spawn_file_actions_destroy(&fa);
  if (!out.empty()) {
    std::ifstream f(out);
    m.out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  return m;
}

bool exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// The best of three runs.
template <typename F>
Measure best(F f) {
  Measure b;
  for (int i = 0; i < 3; ++i) {
    Measure m = f();
    if (i == 0 || (m.status == 0 && m.seconds < b.seconds)) b = m;
  }
  return b;
}

// The probe command through zemexec on a script.
Measure probe(const std::string& work, const std::string& script, const std::vector<std::string>& env = {}) {
  std::ofstream(work + "/script") << script;
  std::vector<std::string> e = {"ZEMBIN=" + work + "/bin", "TMPDIR=" + work + "/tmp", "DBPROBE_SCRIPT=" + work + "/script"};
  e.insert(e.end(), env.begin(), env.end());
  return run({kBin + "/zemexec", "-c", "BRENIK x y z"}, e, work + "/probe.out");
}

void row(const char* what, const char* peer, const Measure& ours, const Measure& theirs) {
  std::printf("%-34s ours %8.3f s  %-22s %8.3f s  ratio %.2f  (%.0f / %.0f MB)%s\n", what, ours.seconds, peer,
              theirs.seconds, ours.seconds / theirs.seconds, ours.max_rss_kb / 1024.0, theirs.max_rss_kb / 1024.0,
              ours.status || theirs.status ? "  FAILED" : "");
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const long records = argc > 2 ? std::atol(argv[2]) : 200000;
  std::string work = argc > 3 ? argv[3] : "";
  if (work.empty()) {
    const char* data = std::getenv("MORVANE_BENCH_DATA");
    work = data ? std::string(data) + "/dbgw" : "";
  }
  if (work.empty()) {
    char t[] = "/tmp/dbgw-bench-XXXXXX";
    if (!::mkdtemp(t)) return 1;
    work = t;
  }
  ::mkdir(work.c_str(), 0700);
  for (const char* d : {"/bin", "/tmp"}) ::mkdir((work + d).c_str(), 0700);
  ::unlink((work + "/bin/brenik").c_str());
  if (::symlink((kBin + "/dbgw_probe").c_str(), (work + "/bin/brenik").c_str()) != 0) return 1;
  std::printf("dbgw: %ld rows fetched, %ld records copied, in %s\n", rows, records, work.c_str());
  const std::string cols = "k integer, x double precision, c char(32), d date, v varchar(64)";

  // The rows to fetch, made once.
  const std::string db = work + "/fetch.db";
  if (!exists(db)) {
    const std::string make = "create table big (" + cols + ");"
        "insert into big with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(rows) +
        ") select i, i * 0.25, 'c' || (i % 1000), date('2000-01-01', '+' || (i % 7000) || ' days'), "
        "'varying text of row ' || i from n;";
    if (run({"sqlite3", db, make}).status != 0) return 1;
  }
  const std::string select = "select k, x, c, d, v from big";
  Measure cli = best([&] { return run({"sqlite3", db, select}); });
  Measure ours = best([&] {
    return probe(work, "connect db " + kBin + "/dbsqlite " + db + "\nselect s db " + select + "\nreadall s\nclose s\n");
  });
  if (ours.out.find("readall rows " + std::to_string(rows) + " ") == std::string::npos) {
    std::printf("fetch FAILED:\n%s", ours.out.c_str());
    ours.status = 1;
  }
  row("fetch through slots 16-21 (SQLite)", "sqlite3 select", ours, cli);
  const Measure fetch_ours = ours, fetch_cli = cli;

  // The records to copy: a QIRO table and the same rows as CSV, made once.
  const std::string ws = work + "/ws", csv = work + "/copy.csv";
  if (!exists(ws)) {
    std::ofstream fix(work + "/copy.fix"), c(csv);
    fix << "table copyrows\n  item K 4 10 B 0\n  item X 8 18 F 5\n  item C 32 32 C\n  item D 8 8 D\n  item V 64 64 C\n  rows\n";
    for (long i = 1; i <= records; ++i) {
      char d[16];
      std::snprintf(d, sizeof d, "%04ld%02ld%02ld", 1950 + i % 70, 1 + i % 12, 1 + i % 28);
      fix << "    " << i << " " << i * 0.25 << " c" << i % 1000 << " " << d << " \"varying text of row " << i << "\"\n";
      c << i << "," << i * 0.25 << ",c" << i % 1000 << "," << std::string(d, 4) << "-" << std::string(d + 4, 2) << "-"
        << std::string(d + 6, 2) << ",varying text of row " << i << "\n";
    }
    fix << "end\n";
    fix.close();
    if (run({kBin + "/zemfix", "build", work + "/copy.fix", ws}).status != 0) return 1;
  }
  const std::string cdb = work + "/copy.db";
  Measure copy_cli = best([&] {
    ::unlink(cdb.c_str());
    return run({"sqlite3", cdb, "create table copyrows (" + cols + ")", ".import --csv " + csv + " copyrows"});
  });
  Measure copy_ours = best([&] {
    ::unlink(cdb.c_str());
    run({"sqlite3", cdb, "pragma user_version = 0"});
    return probe(work, "connect db " + kBin + "/dbsqlite " + cdb + "\ncopy db copyrows " + ws + " copyrows\n");
  });
  if (copy_ours.out.find("copy end 0 rows " + std::to_string(records)) == std::string::npos) {
    std::printf("copy FAILED:\n%s", copy_ours.out.c_str());
    copy_ours.status = 1;
  }
  row("copy through slots 22-30 (SQLite)", "sqlite3 .import", copy_ours, copy_cli);

  // PostgreSQL, when there is a cluster.
  const char* host = std::getenv("ZEM_TEST_PGHOST");
  if (host && *host) {
    const std::string h = host, name = "dbgw_bench_" + std::to_string(::getpid());
    const std::vector<std::string> psql = {"psql", "-X", "-q", "-h", h, "-U", "postgres"};
    auto ps = [&](const std::string& dbname, const std::string& cmd) {
      std::vector<std::string> a = psql;
      a.insert(a.end(), {"-d", dbname, "-c", cmd});
      return run(a);
    };
    ps("postgres", "create database " + name);
    ps(name, "create table big (" + cols + ")");
    ps(name, "insert into big select i, i * 0.25, 'c' || (i % 1000), date '2000-01-01' + (i % 7000), "
             "'varying text of row ' || i from generate_series(1, " + std::to_string(rows) + ") i");
    const std::string uri = "postgresql:///" + name + "?host=" + h + "&user=postgres";
    Measure pcli = best([&] { return ps(name, select); });
    Measure pours = best([&] {
      return probe(work, "connect db " + kBin + "/dbpostgres " + uri + "\nselect s db " + select + "\nreadall s\nclose s\n");
    });
    if (pours.out.find("readall rows " + std::to_string(rows) + " ") == std::string::npos) pours.status = 1;
    row("fetch through slots 16-21 (PostgreSQL)", "psql select", pours, pcli);
    Measure pcopy_cli = best([&] {
      ps(name, "drop table if exists copyrows");
      ps(name, "create table copyrows (" + cols + ")");
      return ps(name, "\\copy copyrows from '" + csv + "' csv");
    });
    Measure pcopy = best([&] {
      ps(name, "drop table if exists copyrows");
      return probe(work, "connect db " + kBin + "/dbpostgres " + uri + "\ncopy db copyrows " + ws + " copyrows\n");
    });
    if (pcopy.out.find("copy end 0 rows " + std::to_string(records)) == std::string::npos) pcopy.status = 1;
    row("copy through slots 22-30 (PostgreSQL)", "psql \\copy", pcopy, pcopy_cli);
    ps("postgres", "drop database if exists " + name + " with (force)");
  } else {
    std::printf("PostgreSQL: no cluster (ZEM_TEST_PGHOST); not measured\n");
  }
  std::printf("BENCH DBGW-COPY sqlite3_.import %.3f %.3f %.1f %.1f%s\n", copy_ours.seconds, copy_cli.seconds,
              copy_ours.max_rss_kb / 1024.0, copy_cli.max_rss_kb / 1024.0,
              copy_ours.status || copy_cli.status ? " FAILED" : "");
  std::printf("BENCH DBGW sqlite3_select %.3f %.3f %.1f %.1f%s\n", fetch_ours.seconds, fetch_cli.seconds,
              fetch_ours.max_rss_kb / 1024.0, fetch_cli.max_rss_kb / 1024.0,
              fetch_ours.status || fetch_cli.status ? " FAILED" : "");
  return fetch_ours.status || copy_ours.status ? 1 : 0;
}

// The database gateway beside the back-ends' own tools, with zemexec as the session and the
// probe command as the feature library's caller:
// - fetch: 1,000,000 rows of five columns (integer, double, char(32), date, varchar(64)) read
//   through select cursor slots 16 to 21, beside `sqlite3 DB "select ..."` to /dev/null (and
//   `psql -c "select ..."` for PostgreSQL);
// - copy: a QIRO table of 200,000 records of the same five items copied through slots 22 to
//   30, beside sqlite3's `.import` of the same rows as CSV (and psql's `\copy`).
// - write-back: 20,000 rows changed one column each through a cursor (relate slots 58 and 54:
//   one update request a row), beside sqlite3 running one "update ... where rowid = ..." a row
//   in one transaction (and psql the same by ctid);
// - IAC round trip: 200 [IACREQUEST] calls of a macro to a zemexec serving through its
//   dispatcher, beside the same calls to an RPC server that answers at once (iactestd's echo).
// The PostgreSQL numbers need a cluster: ZEM_TEST_PGHOST, or none is started
// (scripts/pg-cluster.sh start <dir> starts one).
//
//   dbgw_bench [rows [records [work-directory]]]
#include <fcntl.h>
#include <signal.h>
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

// The script that changes column x of the first n rows of big through a cursor, one update a row.
std::string write_back_script(const std::string& connect, long n) {
  std::string script = connect + "\nwhereopen w db big k,x k <= " + std::to_string(n) + "\n";
  for (long i = 1; i <= n; ++i) script += "fetchrec w\nput w 1 n " + std::to_string(i) + ".5\nupdate w\n";
  return script + "cclose w\ncommit db\n";
}

// A running zemexec fed on a pipe (its standard output to a file), ended by closing the pipe.
struct Fed {
  pid_t pid = -1;
  int in = -1;
  bool start(const std::string& dir, const std::vector<std::string>& env) {
    int p[2];
    if (::pipe(p) != 0) return false;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(p[0], 0);
      ::close(p[1]);
      const int out = ::open((dir + "/served.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(out, 2);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
      const std::string z = kBin + "/zemexec";
      ::execl(z.c_str(), z.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(p[0]);
    in = p[1];
    return pid > 0;
  }
  void say(const std::string& line) {
    const std::string l = line + "\n";
    if (::write(in, l.data(), l.size()) != static_cast<ssize_t>(l.size())) std::perror("write");
  }
  void end() {
    if (in >= 0) ::close(in);
    in = -1;
    int ws = 0;
    if (pid > 0) ::waitpid(pid, &ws, 0);
    pid = -1;
  }
};

// The macro of n requests to the server of a connect form ("conn.txt", or host, program and
// version); its output ends with the last reply.
std::string requests_macro(const std::string& connect, int n) {
  return "&SV c [IACCONNECT " + connect + " s]\n&DO i := 1 &TO " + std::to_string(n) +
         "\n&SV r [IACREQUEST %c% 1 '&IACRETURN done' s 10]\n&END\n&TYPE last %r% %s%\n";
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

  // Write-back: one column of each of the first rows changed through a cursor.
  const long changed = rows < 20000 ? rows : 20000;
  const std::string wdb = work + "/write.db", wsql = work + "/write.sql";
  {
    std::ofstream w(wsql);
    w << "begin;\n";
    for (long i = 1; i <= changed; ++i) w << "update big set x = " << i << ".5 where rowid = " << i << ";\n";
    w << "commit;\n";
  }
  Measure write_cli = best([&] {
    run({"cp", db, wdb});
    return run({"sqlite3", wdb}, {}, "", wsql);
  });
  Measure write_ours = best([&] {
    run({"cp", db, wdb});
    return probe(work, write_back_script("connect db " + kBin + "/dbsqlite " + wdb, changed));
  });
  if (write_ours.out.find("commit 0") == std::string::npos ||
      run({"sqlite3", wdb, "select count(*) from big where x = k + 0.5"}, {}, work + "/check.out").out !=
          std::to_string(changed) + "\n") {
    std::printf("write-back FAILED:\n%s", write_ours.out.substr(0, 2000).c_str());
    write_ours.status = 1;
  }
  row("write-back through slots 58, 54 (SQLite)", "sqlite3 update by rowid", write_ours, write_cli);

  // IAC round trip: a zemexec serving, a macro sending it requests; the same macro beside an
  // RPC server that answers at once.
  Measure iac_ours, iac_peer;
  const std::string iac = work + "/iac";
  ::mkdir(iac.c_str(), 0700);
  if (run({std::string(MORVANE_SOURCE_DIR) + "/scripts/start-rpcbind.sh"}).status != 0) {
    std::printf("IAC: rpcbind is not running and scripts/start-rpcbind.sh could not start it; not measured\n");
  } else {
    constexpr int kRequests = 200;
    Fed served;
    ::unlink((iac + "/conn.txt").c_str());
    served.start(iac, {"ZEMHOME=" + iac});
    served.say("&SV v [IACOPEN conn.txt]");
    for (int i = 0; i < 1000 && !exists(iac + "/conn.txt"); ++i) ::usleep(10000);
    ::usleep(100000);
    std::ofstream(iac + "/ours.qex") << requests_macro(iac + "/conn.txt", kRequests);
    iac_ours = best([&] { return run({kBin + "/zemexec", iac + "/ours.qex"}, {"ZEMHOME=" + iac}, iac + "/ours.out"); });
    if (iac_ours.out.find("last done 0") == std::string::npos) {
      std::printf("IAC round trip FAILED:\n%s", iac_ours.out.c_str());
      iac_ours.status = 1;
    }
    served.say("&SV v [IACCLOSE]");
    served.end();
    // The peer: iactestd prints its program number, then answers procedure 1 with its argument.
    int p[2];
    if (::pipe(p) == 0) {
      const pid_t echo = ::fork();
      if (echo == 0) {
        ::dup2(p[1], 1);
        ::close(p[0]);
        const std::string d = kBin + "/iactestd";
        ::execl(d.c_str(), d.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ::close(p[1]);
      char number[32] = {};
      const ssize_t got = ::read(p[0], number, sizeof number - 1);
      ::close(p[0]);
      std::string prog(number, got > 0 ? static_cast<size_t>(got) : 0);
      while (!prog.empty() && (prog.back() == '\n' || prog.back() == ' ')) prog.pop_back();
      std::ofstream(iac + "/peer.qex") << requests_macro("127.0.0.1 " + prog + " 1", kRequests);
      iac_peer = best([&] { return run({kBin + "/zemexec", iac + "/peer.qex"}, {"ZEMHOME=" + iac}, iac + "/peer.out"); });
      if (iac_peer.out.find("last &IACRETURN done 0") == std::string::npos) {
        std::printf("IAC peer FAILED:\n%s", iac_peer.out.c_str());
        iac_peer.status = 1;
      }
      ::kill(echo, SIGTERM);
      int ws = 0;
      ::waitpid(echo, &ws, 0);
    }
    row("IAC round trip, 200 requests", "RPC echo server", iac_ours, iac_peer);
    std::printf("  per request: ours %.2f ms, echo %.2f ms\n", iac_ours.seconds * 1000 / kRequests,
                iac_peer.seconds * 1000 / kRequests);
  }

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
    const std::string pw = work + "/write_pg.sql";
    {
      std::ofstream w(pw);
      w << "begin;\n";
      for (long i = 1; i <= changed; ++i) w << "update big set x = " << i << ".5 where k = " << i << ";\n";
      w << "commit;\n";
    }
    ps(name, "create index on big (k)");
    Measure pwrite_cli = best([&] {
      std::vector<std::string> a = psql;
      a.insert(a.end(), {"-d", name, "-f", pw});
      return run(a);
    });
    Measure pwrite = best([&] { return probe(work, write_back_script("connect db " + kBin + "/dbpostgres " + uri, changed)); });
    if (pwrite.out.find("commit 0") == std::string::npos) pwrite.status = 1;
    row("write-back through slots 58, 54 (PostgreSQL)", "psql update by key", pwrite, pwrite_cli);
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

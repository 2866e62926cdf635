// A driver of the workspace routines for the tests: one operation a run, in a process of its
// own (so that settings such as ZEM_FAULT and ZEM_NAMES, signals and other users apply to it).
// Messages go to standard output as in a command; the last line is "status N".
//
//   wrkdrv convert DIR 1|2          convert_workspace (then the count of renames done)
//   wrkdrv create|set|delete WS      WRKCRE, WRKSET (then the current directory), WRKDEL
//   wrkdrv copy|rename FROM TO       WRKCPY, WRKRNM
//   wrkdrv extall DIR                EXTALL (then the batch sizes and the failures)
//   wrkdrv external NAME             EXTERNL
//   wrkdrv list cov|img|tin DIR N    WRKCOV, WRKIMG, WRKTIN in batches of N: "batch K" lines
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "mofeat/feat.h"
#include "stubs/misc.h"
#include "wrksys/convert.h"
#include "wrksys/external.h"
#include "wrksys/wrksys.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: wrkdrv convert|create|set|delete|copy|rename|extall|external|list ...\n");
  return 2;
}

int list(const std::string& what, const std::string& dir, int32_t batch) {
  int32_t position = 1, status = 0, count = 0;
  std::vector<char> names(static_cast<size_t>(batch > 0 ? batch : 1) * 32, ' ');
  std::vector<char> types(static_cast<size_t>(batch > 0 ? batch : 1) * 16, ' ');
  Fstr n(names.data(), 32), t(types.data(), 16);
  for (int k = 1;; ++k) {
    if (what == "cov")
      WRKCOV(Fstr(dir), batch, position, n, count, status);
    else if (what == "img")
      WRKIMG(Fstr(dir), batch, position, n, t, count, status);
    else
      WRKTIN(Fstr(dir), batch, position, n, count, status);
    std::printf("batch %d count %d position %d status %d\n", k, count, position, status);
    for (int32_t i = 0; i < count; ++i) {
      std::string name(names.data() + i * 32, 32), type(types.data() + i * 16, 16);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      while (!type.empty() && type.back() == ' ') type.pop_back();
      std::printf("  %s%s%s\n", name.c_str(), what == "img" ? " " : "", what == "img" ? type.c_str() : "");
    }
    if (status != 0 || count < batch || batch <= 0) break;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  int32_t st = 0;
  BASEINIT(st);
  FEATINIT(st);
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.empty()) return usage();
  const std::string& op = a[0];
  int32_t status = 0;
  if (op == "convert" && a.size() == 3) {
    const int32_t direction = std::atoi(a[2].c_str());
    wrkcnvC(direction, Fstr(a[1]), status);
    std::printf("renames %lld\n", static_cast<long long>(cvtcmn.renames));
  } else if (op == "create" && a.size() == 2) {
    WRKCRE(Fstr(a[1]), status);
  } else if (op == "set" && a.size() == 2) {
    WRKSET(Fstr(a[1]), status);
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) std::printf("cwd %s\n", cwd);
  } else if (op == "delete" && a.size() == 2) {
    WRKDEL(Fstr(a[1]), status);
  } else if (op == "copy" && a.size() == 3) {
    WRKCPY(Fstr(a[1]), Fstr(a[2]), status);
  } else if (op == "rename" && a.size() == 3) {
    WRKRNM(Fstr(a[1]), Fstr(a[2]), status);
  } else if (op == "extall" && a.size() == 2) {
    EXTALL(Fstr(a[1]), status);
    std::printf("batches");
    for (int32_t b : extcmn.batches) std::printf(" %d", b);
    std::printf("\nfailed %d\n", extcmn.failed);
  } else if (op == "external" && a.size() == 2) {
    EXTERNL(Fstr(a[1]), status);
  } else if (op == "list" && a.size() == 4) {
    status = list(a[1], a[2], std::atoi(a[3].c_str()));
  } else {
    return usage();
  }
  std::printf("status %d\n", status);
  return 0;
}

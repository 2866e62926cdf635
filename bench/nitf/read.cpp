// nitf_bench_read <image> <out.raw>: every row of the three bands of a NITF image read through
// the handler (open, read rows, close) into a raw file of band rows. Exit 0, or 1.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "rasterfmt/nitf_handlers.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: nitf_bench_read <image> <out.raw>\n");
    return 2;
  }
  FormatImageRecord rec;
  if (nitf_open(argv[1], 0, 1, 2, 3, &rec) != 0) {
    std::fprintf(stderr, "nitf_bench_read: cannot open %s\n", argv[1]);
    return 1;
  }
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  const size_t bytes = 3 * static_cast<size_t>(rec.columns) * (rec.depth == 16 ? 2 : 1);
  std::vector<uint8_t> row(bytes);
  int status = 0;
  for (int32_t r = 0; r < rec.rows && status == 0; ++r)
    if (nitf_read_rows(r, row.data(), row.size()) != 0 || ::write(out, row.data(), bytes) != static_cast<ssize_t>(bytes))
      status = 1;
  if (::close(out) != 0 || nitf_close() != 0) status = 1;
  if (status) std::fprintf(stderr, "nitf_bench_read: cannot read %s\n", argv[1]);
  return status;
}

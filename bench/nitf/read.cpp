// nitf_bench_read <image> <out.raw>: every row of the three bands of a NITF image read through
// the handler (open, read rows, close) into a raw file of band rows. Exit 0, or 1.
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
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  const size_t bytes = 3 * static_cast<size_t>(rec.columns) * (rec.depth == 16 ? 2 : 1);
  std::vector<uint8_t> row(bytes);
  int status = 0;
  for (int32_t r = 0; r < rec.rows && status == 0; ++r)
    if (nitf_read_rows(r, row.data(), row.size()) != 0 || std::fwrite(row.data(), 1, bytes, out) != bytes) status = 1;
  if (std::fclose(out) != 0 || nitf_close() != 0) status = 1;
  if (status) std::fprintf(stderr, "nitf_bench_read: cannot read %s\n", argv[1]);
  return status;
}

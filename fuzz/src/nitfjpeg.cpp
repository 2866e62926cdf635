// Fuzz target: JPEG-compressed NITF images ("C3", "M3"): opened through the NITF handler with a
// band choice, every row read (a single block row by row, several blocks through the decoded
// file), rows read again backwards, the image opened a second time; the temporary directory
// must stay empty.
// Input: the NITF file; its last byte chooses the band choice.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "rasterfmt/nitf_handlers.h"

namespace {

constexpr int64_t kMaxDecoded = 1 << 21;  // bytes of a decoded image

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool empty_directory(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  int n = 0;
  while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
  ::closedir(d);
  return n == 0;
}

void read_image(const std::string& path, uint8_t choice) {
  FormatImageRecord rec;
  if (nitf_open(path.c_str(), choice % 4, choice / 4 % 4, choice / 16 % 4, choice / 64 % 4, &rec) != 0) {
    check(!nitf_image_state.open);
    return;
  }
  std::vector<uint16_t> out(static_cast<size_t>(3 * rec.columns));
  for (int32_t r = 0; r < rec.rows; ++r) nitf_read_rows(r, out.data(), out.size() * 2);
  nitf_read_rows(0, out.data(), out.size() * 2);
  nitf_read_rows(rec.rows / 2, out.data(), out.size() * 2);
  check(nitf_close() == 0);
}

void exercise(const std::string& path, const std::string& temp, uint8_t choice) {
  NitfFile f;
  NitfImageSubheader sub;
  if (nitf_open_file(path.c_str(), "rb", &f) != 0) return;
  const bool small = nitf_read_image_subheader(0, &f, &sub) == 0 && sub.nrows > 0 && sub.ncols > 0 &&
                     static_cast<int64_t>(sub.nrows) * sub.ncols * sub.nbands <= kMaxDecoded &&
                     static_cast<int64_t>(sub.nppbv) * sub.ncols * sub.nbands <= kMaxDecoded;
  nitf_free_image_subheader(&sub);
  nitf_close_file(&f);
  if (!small) return;
  read_image(path, choice);
  read_image(path, static_cast<uint8_t>(choice + 1));
  check(empty_directory(temp));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string file = fuzz::scratch() + "/image.ntf";
  const std::string temp = fuzz::scratch() + "/tmp";
  static bool made = false;
  if (!made) {
    ::mkdir(temp.c_str(), 0700);
    ::setenv("TMPDIR", temp.c_str(), 1);
    made = true;
  }
  fuzz::put(file, std::string_view(reinterpret_cast<const char*>(data), size));
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  fuzz::guarded([&] { exercise(file, temp, choice); });
  // Each input is another file: what was decoded is not kept for it.
  nitf_temp_release(&nitf_image_state.temps);
  return 0;
}

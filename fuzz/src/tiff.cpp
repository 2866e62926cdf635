// Fuzz target: the TIFF directory reader and the TIFF answers: every directory of the chain,
// every entry in every mode (value field, values, raw bytes, the data at each offset), the
// transform with its three sources, size, bands and the LZW test; and the first directory
// copied through the writer and read back unchanged.
// Input: the TIFF file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "rasterfmt/tiff.h"

namespace {

constexpr uint32_t kMaxEntries = 256;  // entries of a directory exercised
constexpr uint32_t kMaxOffsets = 64;   // offsets of an offsets tag read in mode 5
constexpr int32_t kMaxPieces = 16;     // pieces of a tag read in mode 3
constexpr uint32_t kMaxCopied = 4096;  // bytes of an entry copied through the writer

void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Copy {
  uint16_t tag, type;
  uint32_t count;
  std::vector<uint8_t> values;
};

// Every entry of a directory in every mode; the entries whose values can be read.
std::vector<Copy> exercise_directory(TiffHandle* h, const TiffDirectory* d) {
  std::vector<Copy> copies;
  std::vector<uint8_t> buf(kMaxCopied);
  for (uint32_t i = 0; i < d->count && i < kMaxEntries; ++i) {
    uint16_t tag = 0, type = 0;
    uint32_t count = 0, value = 0;
    check(tifGetEntry(h, d, i, &tag, &type, &count, &value) == 1);
    // A tag given twice is read as its first entry.
    const TiffEntry* first = tifFindTag(d->entries.data(), tag, d->count, nullptr);
    check(first != nullptr);
    if (first != &d->entries[i]) continue;
    uint32_t c2 = 0, v2 = 0;
    check(tifReadTag(h, d, tag, &c2, &v2) == 1 && c2 == count && v2 == value);
    uint32_t n = 0;
    uint8_t field[4];
    tifGetTag(h, d, tag, 0, field, sizeof field, &n, kTiffValueField);
    const uint64_t size = static_cast<uint64_t>(tifTypeSize(type));
    const uint64_t bytes = size * count;
    // Mode 2: all values when they fit the buffer, the last one, and one past the end.
    n = count;
    const int64_t all = tifGetTag(h, d, tag, 0, buf.data(), buf.size(), &n, kTiffValues, type);
    check(all == 0 || all == 1);
    if (all == 1) {
      check(bytes <= buf.size());
      copies.push_back({tag, type, count, std::vector<uint8_t>(buf.begin(), buf.begin() + static_cast<long>(bytes))});
    }
    if (count > 0) {
      n = 1;
      tifGetTag(h, d, tag, count - 1, buf.data(), buf.size(), &n, kTiffValues, 0);
    }
    n = 1;
    check(tifGetTag(h, d, tag, count, buf.data(), buf.size(), &n, kTiffValues, 0) == 0);
    // Mode 3: the bytes piece by piece, never more than the entry holds.
    uint64_t total = 0;
    int32_t pieces = 0;
    for (int64_t got; pieces++ < kMaxPieces && (got = [&] {
           uint32_t c = 97;
           return tifGetTag(h, d, tag, 0, buf.data(), 97, &c, kTiffBytes);
         }()) > 0;) {
      check(got <= 97);
      total += static_cast<uint64_t>(got);
      check(total <= bytes);
    }
    // Mode 5 at each offset of the tag.
    for (uint32_t k = 0; k < count && k < kMaxOffsets; ++k) {
      uint32_t c = 64;
      const int64_t got = tifGetTag(h, d, tag, k, buf.data(), 64, &c, kTiffOffsetBytes);
      check(got >= 0 && got <= 64);
      if (got > 0) {
        c = 64;
        check(tifGetTag(h, d, tag, k, buf.data(), 64, &c, kTiffOffsetBytes) <= 64);
      }
    }
  }
  return copies;
}

// Writes the copies as one directory and reads them back.
void round_trip(const std::string& path, const std::vector<Copy>& copies) {
  std::FILE* f = std::fopen(path.c_str(), "w+b");
  if (!f) return;
  TiffHandle* w = tifOpen(f, kByteOrderLittle, 42, 1);
  check(w != nullptr);
  TiffDirectory* d = tifNewIFD(w, static_cast<uint16_t>(copies.size()));
  check(d != nullptr);
  for (const Copy& c : copies)
    check(tifWriteTag(w, d, c.tag, c.type, -1, c.values.data(), c.count, 2) == c.count || c.count == 0);
  check(tifClose(w, 1) == 1);
  f = std::fopen(path.c_str(), "rb");
  check(f != nullptr);
  TiffHandle* r = tifOpen(f, kByteOrderLittle, 42, 0);
  check(r != nullptr);
  TiffDirectory* back = tifReadIFD(r, nullptr);
  check(back != nullptr && back->count == copies.size());
  std::vector<uint8_t> buf(kMaxCopied);
  for (const Copy& c : copies) {
    uint32_t n = c.count;
    if (c.count == 0) continue;
    check(tifGetTag(r, back, c.tag, 0, buf.data(), buf.size(), &n, kTiffValues, c.type) == 1);
    check(std::memcmp(buf.data(), c.values.data(), c.values.size()) == 0);
  }
  check(tifClose(r, 1) == 1);
}

void exercise(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  TiffHandle* h = tifOpen(f, kByteOrderLittle, 42, 0);
  if (!h) {
    std::fclose(f);
    return;
  }
  std::vector<Copy> first;
  int32_t read = 0;
  uint16_t count = 0;
  while (TiffDirectory* d = tifReadIFD(h, &count)) {
    check(count == d->count);
    ++read;
    std::vector<Copy> copies = exercise_directory(h, d);
    if (read == 1) {
      first = std::move(copies);
      tiff_raster_type(h, d);
    }
  }
  check(read <= kTiffMaxDirectories);
  check(tifClose(h, 1) == 1);

  ImageTransform t;
  if (tiff_transform(path.c_str(), &t) == 1)
    check(std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
          std::isfinite(t.e) && std::isfinite(t.f));
  int32_t rows = 0, columns = 0, bands = 0;
  if (tiff_size(path.c_str(), &rows, &columns) == 1) check(rows > 0 && columns > 0);
  if (tiff_nbands(path.c_str(), &bands) == 1) check(bands > 0);
  const int32_t lzw = tiff_is_lzw(path.c_str());
  check(lzw == 0 || lzw == 1);
  if (first.size() <= 0xFFFF) round_trip(path + ".copy", first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string file = fuzz::scratch() + "/image.tif";
  fuzz::put(file, std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::guarded([&] { exercise(file); });
  return 0;
}

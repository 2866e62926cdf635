// What the TIFF tests share: hand-built files opened through the directory reader.
#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oracle.h"
#include "rasterfix/rasterfix.h"
#include "rasterfmt/tiff.h"

namespace tifftest {

// A file opened through tifOpen, closed (handle and stream) when it goes.
struct Opened {
  std::FILE* file = nullptr;
  TiffHandle* handle = nullptr;
  Opened() = default;
  explicit Opened(const std::string& path, const char* mode = "rb") {
    file = std::fopen(path.c_str(), mode);
    if (file) handle = tifOpen(file, kByteOrderLittle, 42, 0);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  ~Opened() {
    if (handle)
      tifClose(handle, 1);
    else if (file)
      std::fclose(file);
  }
  TiffDirectory* next() { return tifReadIFD(handle, nullptr); }
};

// Values of a tag read with mode 2; none when the reader refuses.
template <typename T>
std::optional<std::vector<T>> values(TiffHandle* h, const TiffDirectory* d, uint16_t tag, uint16_t type,
                                     uint32_t index, uint32_t count, size_t buffer_values = 0) {
  const size_t per = type == kTiffRational || type == kTiffSrational ? 2 : 1;
  std::vector<T> out(per * (buffer_values ? buffer_values : count));
  uint32_t n = count;
  if (tifGetTag(h, d, tag, index, out.data(), out.size() * sizeof(T), &n, kTiffValues, type) != 1) return std::nullopt;
  out.resize(per * count);
  return out;
}

// Writes a built TIFF into the scratch directory and gives its path.
inline std::string save(const std::string& dir, const rasterfix::TiffSpec& spec, const std::string& name = "t.tif") {
  const std::string path = dir + "/" + name;
  oracle::put(path, rasterfix::tiff_file(spec));
  return path;
}

}  // namespace tifftest

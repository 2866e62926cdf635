// Test helpers: write the session stream to a file and read its words back, and the reverse.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "mobase/stream.h"

namespace qextest {

inline std::string temp_name(const std::string& tag) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/qex_" + tag + "_" + std::to_string(::getpid()) + ".env";
}

inline std::vector<int32_t> read_words(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int32_t> w(bytes.size() / 4);
  if (!w.empty()) std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

inline void write_words(const std::string& file, const std::vector<int32_t>& w) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size() * 4));
}

// Runs the writer into a fresh stream file and gives back the words written.
inline std::vector<int32_t> sent(const std::string& tag, const std::function<void()>& writer) {
  std::string file = temp_name(tag);
  SSETFIL(Fstr(file));
  SCREAT();
  writer();
  SCLOSE();
  std::vector<int32_t> w = read_words(file);
  std::remove(file.c_str());
  return w;
}

// Makes the words the stream to be read, then runs the reader.
inline void received(const std::string& tag, const std::vector<int32_t>& w, const std::function<void()>& reader) {
  std::string file = temp_name(tag);
  write_words(file, w);
  SSETFIL(Fstr(file));
  int32_t status = 0;
  SOPEN(status);
  reader();
  SCLOSE();
  std::remove(file.c_str());
}

}  // namespace qextest

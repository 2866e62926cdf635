// Replays every input of a fuzz target's corpus through the target's code (fuzz/src), in the
// ordinary test suite: the inputs of every fault found stay regression tests, under the
// sanitizers of the build too. The target's corpus directory comes as FUZZ_CORPUS.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> inputs() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(FUZZ_CORPUS))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The messages of the code under test would drown the test's report: standard output goes to
// /dev/null while an input runs.
struct QuietOutput {
  int saved = -1;
  QuietOutput() {
    std::fflush(stdout);
    saved = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::close(null);
  }
  ~QuietOutput() {
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
  }
};

TEST(FuzzReplay, EveryCorpusInputRunsClean) {
  const auto files = inputs();
  ASSERT_FALSE(files.empty()) << "no corpus in " << FUZZ_CORPUS;
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    std::ifstream in(f, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QuietOutput quiet;
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

}  // namespace

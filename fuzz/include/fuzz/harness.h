// fuzz: what the fuzz targets share: the libraries started once, a command's end turned into
// an exception, a private scratch directory, files written from the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Thrown by the exit routine (base slot 65) in place of ending the process: an error or
// fatal message of the code under test comes back to the target as this.
struct Ended {
  int32_t kind;
};

// Starts the libraries once (as a command without an interpreter starts), installs the exit
// routine and makes the scratch directory. Idempotent.
void start();
// The private scratch directory of the process (removed when it ends).
const std::string& scratch();
// Writes a file whole (created or truncated).
void put(const std::string& path, std::string_view bytes);
// As put, except that the bytes kSpecialZero, kSpecialFifo or kSpecialDirectory put a link to
// /dev/zero (a file that never ends), a FIFO without a writer or a directory at the path: what
// a reader of the file must refuse without waiting on it.
inline constexpr std::string_view kSpecialZero{"\0special:zero", 13};
inline constexpr std::string_view kSpecialFifo{"\0special:fifo", 13};
inline constexpr std::string_view kSpecialDirectory{"\0special:dir", 12};
void put_or_special(const std::string& path, std::string_view bytes);
// Empties a directory, leaving the directory itself.
void clear(const std::string& dir);
// Runs the body; the kind of the command's end when it ended through the exit routine, else 0.
// Coverages left being built are discarded afterwards, as a command's end does.
int32_t guarded(const std::function<void()>& body);

// Splits the input into parts at the separator "\n--\n" (at most `most` parts; the last takes
// the rest).
std::vector<std::string_view> parts(std::string_view data, size_t most);

}  // namespace fuzz

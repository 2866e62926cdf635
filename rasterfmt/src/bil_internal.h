// What the companion-file readers and writers of BIL, BIP and BSQ images share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bilimpl {

// The image name less its four-character extension plus ext; empty when the name is too short.
std::string companion_name(const char* name, const char* ext);
// The companion that exists, lower-case extension first; empty when neither does.
std::string find_companion(const char* name, const char* lower, const char* upper);
// Copies a path into a caller's buffer: 1, or -1 when it is empty or does not fit.
int32_t give_path(const std::string& path, char* out, size_t capacity);

// The blank-separated words of a line, at most `most` of them.
std::vector<std::string_view> words(std::string_view line, size_t most);
// A whole word as a number: false when it is not one (or is out of range, or not finite).
bool parse_int(std::string_view word, int32_t& value);
bool parse_real(std::string_view word, float& value);
// A comment line: its first word begins with "!" or "#".
inline bool comment(std::string_view first) { return !first.empty() && (first[0] == '!' || first[0] == '#'); }

}  // namespace bilimpl

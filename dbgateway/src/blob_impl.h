// dbgateway internals: blob locators' fields and names, and the blob files this client made for
// the empty rows of its cursors (the only files it ever removes).
#pragma once
#include <cstdint>
#include <string>

namespace blob_impl {

// The three fields of a locator (an empty prefix becomes "blob"); false when it lacks one of
// its newlines.
bool locator_fields(const char* locator, std::string& dir, std::string& prefix, std::string& ext);
// directory/prefix<n>.ext (n below 0: no number).
std::string locator_name(const std::string& dir, const std::string& prefix, const std::string& ext, long n);

// The file this client created in this run for the empty row of table channel t's column
// (empty: none); place_file records it (an empty path forgets it).
std::string placed_file(int32_t t, int32_t column);
void place_file(int32_t t, int32_t column, const std::string& path);
void forget_channel(int32_t t);
// Whether a file lies directly in the directory (both made full, links resolved).
bool inside_dir(const std::string& path, const std::string& dir);

}  // namespace blob_impl

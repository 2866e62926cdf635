// The value store of the compiled usage: one entry per argument, tagged with its kind.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace clivalue {

// Each put does nothing while no store exists.
void put_int(int32_t n, int32_t tag, int32_t v);
void put_real(int32_t n, int32_t tag, float v);
void put_doubles(int32_t n, int32_t tag, const double* v, int32_t count);
// At most kArgumentTextWidth characters are kept.
void put_text(int32_t n, int32_t tag, std::string_view text);
void put_polygon(int32_t n, int32_t tag, const std::vector<double>& xy);
// Copies entry `from` to entry `to` (a repeat copy's defaults).
void copy(int32_t from, int32_t to);

// Entry n: its tag and words. False when the store cannot give it.
bool get(int32_t n, int32_t& tag, std::vector<int32_t>& words);
int32_t as_int(const std::vector<int32_t>& w);
float as_real(const std::vector<int32_t>& w);
double as_double(const std::vector<int32_t>& w, int32_t k);
std::string as_text(const std::vector<int32_t>& w);

}  // namespace clivalue

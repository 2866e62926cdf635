// BIL, BIP and BSQ statistics files (.stx): a line a band of minimum, maximum, mean, standard
// deviation and stretch range.
#include <cstdio>
#include <string>

#include "bil_internal.h"
#include "raster_file.h"
#include "rasterfmt/bil.h"

using namespace bilimpl;

namespace {

// Longest statistics line; a longer one is dropped whole.
constexpr size_t kStxLine = 255;

// Only a whole word of one mark counts, so "#5" is not one and goes on to parse_real.
bool not_given(std::string_view w) { return w == "#" || w == "!"; }

// Stores what one line gives for its band.
void store_line(BandStatistics& s, const std::vector<std::string_view>& w) {
  int32_t band;
  float lo, hi;
  // Band, minimum and maximum must all parse before anything is stored, so a bad line leaves its
  // band as it was. The band indexes the arrays below, hence the range test.
  if (w.size() < 3 || !parse_int(w[0], band) || band < 1 || band > kBilStatBands || !parse_real(w[1], lo) ||
      !parse_real(w[2], hi))
    return;
  s.present[band] = 1;
  s.minimum[band] = lo;
  s.maximum[band] = hi;
  if (w.size() < 5) return;
  // Mean and standard deviation: "#" or "!" is not given; a word that is neither ends the line.
  for (size_t i = 3; i < 5; ++i) {
    float& field = i == 3 ? s.mean[band] : s.stddev[band];
    if (not_given(w[i])) {
      // A deviation of -1 makes write_stx_file put "# #" again.
      field = -1.0f;
    } else if (!parse_real(w[i], field)) {
      return;
    }
  }
  // A stretch needs both of its words, so a line of six gives none.
  if (w.size() != 7 || not_given(w[5])) return;
  float smin, smax;
  if (!parse_real(w[5], smin)) return;
  s.stretch_min[band] = smin;
  // With "#" here the stretch minimum is already stored and the maximum keeps its earlier value.
  if (!not_given(w[6]) && parse_real(w[6], smax)) s.stretch_max[band] = smax;
}

}  // namespace

int32_t read_stx_file(const char* path, BandStatistics* stats) {
  if (!path || !stats) return -1;
  const RasterText text = raster_open_text(path, kBilStatsBytes);
  if (!text) return -1;
  std::FILE* f = text.get();
  const int32_t band1 = stats->present[1];
  // Cleared so that after the loop it tells whether this file gave band 1, which alone decides
  // success. Bands the file does not give keep what the caller had.
  stats->present[1] = 0;
  std::string line;
  while (rasterimpl::read_line(f, line, kStxLine)) {
    // An eighth word and later ones are cut off here, so such a line still passes the test for
    // seven.
    const auto w = words(line, 7);
    if (w.empty() || comment(w[0])) continue;
    store_line(*stats, w);
  }
  if (stats->present[1]) return 1;
  stats->present[1] = band1;
  return -1;
}

int32_t bil_read_stats(const char* name, BandStatistics* stats) {
  const std::string path = find_companion(name, ".stx", ".STX");
  if (path.empty()) return -1;
  return read_stx_file(path.c_str(), stats);
}

int32_t write_stx_file(const char* path, const BandStatistics* s) {
  if (!path || !s) return -1;
  std::string text;
  char line[256];
  for (int32_t b = 1; b <= kBilStatBands; ++b) {
    if (!s->present[b]) continue;
    const double lo = s->minimum[b], hi = s->maximum[b], mean = s->mean[b], sd = s->stddev[b];
    const double smin = s->stretch_min[b], smax = s->stretch_max[b];
    // Equal limits, such as 0 and 0, count as no stretch.
    const bool stretch = smin < smax;
    // A deviation of 0 or less drops the mean too. Minimum and maximum are rounded to whole
    // numbers: 12.7 is written as 13.
    if (!stretch && sd > 0)
      std::snprintf(line, sizeof line, "%d %.0f %.0f %.1f %.1f\n", b, lo, hi, mean, sd);
    else if (!stretch)
      std::snprintf(line, sizeof line, "%d %.0f %.0f # # \n", b, lo, hi);
    else if (sd > 0)
      std::snprintf(line, sizeof line, "%d %.0f %.0f %.1f %.1f %.1f %.1f\n", b, lo, hi, mean, sd, smin, smax);
    else
      std::snprintf(line, sizeof line, "%d %.0f %.0f # # %.1f %.1f\n", b, lo, hi, smin, smax);
    text += line;
  }
  return rasterimpl::write_whole_file(path, text) ? 1 : -1;
}

int32_t bil_write_stats(const char* name, const BandStatistics* stats) {
  // The lower-case name is the one find_companion tries first, so bil_read_stats finds this file
  // even beside an .STX.
  const std::string path = companion_name(name, ".stx");
  if (path.empty()) return -1;
  return write_stx_file(path.c_str(), stats);
}

// The printed coverage description: feature classes, secondary features, tolerances and
// boundary, status; lines of at most 79 characters through the report-line writer.
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/pager.h"

namespace rptcov {

namespace {

// The output width. centred pads its text to this many characters, and print_description cuts
// longer lines to it so that they fit its buffer.
constexpr int32_t kLine = 79;

// A template filled with the values given, in order.
std::string filled(const char* tmpl, const std::vector<std::string>& values) {
  // Values are queued in placeholder order, the first for %1, before MESSUB builds the text from
  // them.
  for (const std::string& v : values) meschrC(v.c_str(), -1);
  char out[512];
  int32_t n = 0;
  MESSUB(Fstr(tmpl), Fstr(out), n);
  return std::string(out, static_cast<size_t>(n < 0 ? 0 : n));
}

std::string num(int64_t v) { return std::to_string(v); }
// A number right-justified in n characters; n blanks when it is 0.
std::string field(int64_t v, size_t n) {
  // A zero becomes an empty string first, so padding alone fills the field: field(0, 10) is ten
  // blanks, field(24, 10) eight blanks and 24. A number wider than n is kept whole.
  std::string s = v == 0 ? std::string() : std::to_string(v);
  return s.size() < n ? std::string(n - s.size(), ' ') + s : s;
}
std::string right(const std::string& s, size_t n) { return s.size() < n ? std::string(n - s.size(), ' ') + s : s; }
// Both results are three characters wide, so text after the flag keeps its column.
std::string yes(int32_t flag) { return flag ? "Yes" : "   "; }
// Shares the message queue with filled. Calls inside filled's value list finish before filled
// queues its first value, so the two do not mix.
std::string real(double v, int32_t decimals) {
  MESDBL(v, decimals);
  char out[128];
  int32_t n = 0;
  MESSUB(Fstr("%1%"), Fstr(out), n);
  return std::string(out, static_cast<size_t>(n < 0 ? 0 : n));
}

std::string centred(const std::string& text) {
  char b[kLine];
  Fstr f(b);
  f.set(text);
  CHRJST(f, 0);
  return std::string(b, sizeof b);
}

void feature_rows(const Gathered& g, std::vector<std::string>& out) {
  // The caller's list already holds the title and column headings, so "no rows" is tested against
  // this size and not against an empty list.
  const size_t before = out.size();
  // An attribute table alone earns a row: with no arcs the count prints as 0, while a missing
  // table leaves the bytes column blank.
  if (g.arcs > 0 || g.aat_bytes > 0)
    out.push_back(filled("ARCS                               %1,-10%%2%      %3%",
                         {num(g.arcs), field(g.aat_bytes, 10), yes(g.index[2])}));
  if (g.polygons > 0 || g.pat_bytes > 0) {
    // State 2 prints Yes for topology and state 0 blanks. State 0 gets here when the topology file
    // counts no polygons but a polygon attribute table exists; the row then shows 0 polygons.
    if (g.state == 1)
      out.push_back(filled("POLYGONS                           %1,-10%%2%      %3%    %4,11%",
                           {num(g.polygons), field(g.pat_bytes, 10), yes(g.index[3]), "Preliminary"}));
    else
      out.push_back(filled("POLYGONS                           %1,-10%%2%      %3%      %4%",
                           {num(g.polygons), field(g.pat_bytes, 10), yes(g.index[3]), yes(g.state == 2)}));
  }
  if (g.nodes > 0 || g.nat_bytes > 0)
    out.push_back(filled("NODES                              %1,-10%%2%      %3%",
                         {num(g.nodes), field(g.nat_bytes, 10), "   "}));
  // Labels are point features in state 0; in the other states secondary_rows lists them as Polygon
  // Labels, so they do not appear twice.
  if ((g.labels > 0 || g.xat_bytes > 0) && g.state == 0)
    out.push_back(filled("POINTS                             %1,-10%%2%      %3%",
                         {num(g.labels), field(g.xat_bytes, 10), yes(g.index[1])}));
  for (size_t i = 0; i < g.annos.size(); ++i) {
    const Subclass& a = g.annos[i];
    out.push_back(filled("%1,11%     %2,-15%    %3,-10%%4,-10%      %5,3%",
                         {i == 0 ? "ANNOTATIONS" : "", a.name, num(a.records), field(a.length, 10), yes(a.index)}));
  }
  // Route systems: a route subclass with the section subclass of its name, then the
  // section subclasses with records that no route subclass names.
  struct System {
    std::string name;
    int32_t routes = 0, sections = 0, route_length = 0, section_length = 0;
  };
  std::vector<System> systems;
  // A section subclass joins at most one route. Names were cut to 15 characters when gathered, so
  // two may be equal, and the mark makes a second route take the next match. fill pairs the same
  // way; the two must stay in step for the printed rows to agree with the block's lists.
  std::vector<bool> marked(g.sections.size(), false);
  for (const Subclass& r : g.routes) {
    System s{r.name, r.records, 0, r.length, 0};
    for (size_t i = 0; i < g.sections.size(); ++i)
      if (!marked[i] && g.sections[i].name == r.name) {
        s.sections = g.sections[i].records;
        s.section_length = g.sections[i].length;
        marked[i] = true;
        break;
      }
    systems.push_back(s);
  }
  for (size_t i = 0; i < g.sections.size(); ++i)
    if (!marked[i] && g.sections[i].records != 0)
      systems.push_back({g.sections[i].name, 0, g.sections[i].records, 0, g.sections[i].length});
  for (size_t i = 0; i < systems.size(); ++i) {
    const System& s = systems[i];
    // Routes come before sections in each pair: 12 routes and 30 sections give "12/30" after nine
    // blanks, and 7 sections without a route give "0/7".
    out.push_back(filled("%1,15% %2,-15%%3,-14%%4,-10%",
                         {i == 0 ? "ROUTES/SECTIONS" : "", s.name, right(num(s.routes) + "/" + num(s.sections), 14),
                          right(num(s.route_length) + "/" + num(s.section_length), 10)}));
  }
  for (size_t i = 0; i < g.regions.size(); ++i) {
    const Subclass& r = g.regions[i];
    const std::string title = i == 0 ? "REGIONS" : "";
    // The state belongs to the single subclass. A preliminary region's index flag is not shown,
    // and a state other than 1 or 2 leaves both the index and topology columns empty.
    if (r.state == 1)
      out.push_back(filled("%1,7%         %2,-15%    %3,-10%%4,-10%             %5,11%",
                           {title, r.name, num(r.records), field(r.length, 10), "Preliminary"}));
    else if (r.state == 2)
      out.push_back(filled("%1,7%         %2,-15%    %3,-10%%4,-10%      %5,3%      %6,3%",
                           {title, r.name, num(r.records), field(r.length, 10), yes(r.index), "Yes"}));
    else
      out.push_back(filled("%1,7%         %2,-15%    %3,-10%%4,-10%", {title, r.name, num(r.records), field(r.length, 10)}));
  }
  if (out.size() == before) out.emplace_back("Coverage has no Feature Classes.");
}

void secondary_rows(const Gathered& g, std::vector<std::string>& out) {
  const size_t before = out.size();
  if (g.tics >= 1) out.push_back(filled("Tics                               %1,-10%", {num(g.tics)}));
  if (g.segments >= 1) out.push_back(filled("Arc Segments                       %1,-10%", {num(g.segments)}));
  if (g.state != 0 && g.labels > 0)
    out.push_back(filled("Polygon Labels                     %1,-10%                %2%", {num(g.labels), yes(g.index[1])}));
  if (g.links >= 1) out.push_back(filled("Links                              %1,-10%", {num(g.links)}));
  if (g.addr.records > 0)
    out.push_back(filled("Geocoded Addresses                 %1,-10%%2,-10%", {num(g.addr.records), num(g.addr.length)}));
  if (g.turn.records > 0)
    out.push_back(filled("Network Turntable                  %1,-10%%2,-10%", {num(g.turn.records), num(g.turn.length)}));
  if (out.size() == before) out.emplace_back("Coverage has no Secondary Features.");
}

std::string status_line(const Gathered& g) {
  // The first match decides the line: edits outrank preliminary regions, and these outrank
  // preliminary polygons.
  if (g.edited) {
    // The percentage is rounded, so masks over 0.4 percent of the boundary give 0 and the general
    // sentence below. In the template %1% is the placeholder and the percent sign after it is
    // printed: 12 gives "12% covered".
    if (g.mask_percent != 0)
      return filled("Coverage is %1%% covered by edit masks, BUILD or CLEAN to restore topology", {num(g.mask_percent)});
    return "The coverage has edit masks, use BUILD or CLEAN to restore topology";
  }
  bool preliminary_regions = false;
  for (const Subclass& r : g.regions) preliminary_regions = preliminary_regions || r.state == 1;
  if (preliminary_regions)
    return g.state == 1 ? "Use BUILD or CLEAN to create Topology from Preliminary POLYGONS or REGIONS."
                        : "Use BUILD or CLEAN to create Topology from Preliminary REGIONS.";
  if (g.state == 1) return "Use BUILD or CLEAN to create Topology from Preliminary POLYGONS.";
  return "The coverage has not been Edited since the last BUILD or CLEAN.";
}

}  // namespace

// Builds the whole list of lines before writing the first. Counts and flags come from g,
// tolerances and boundary from b.
int32_t print_description(const std::string& name, int32_t precision, const Gathered& g, const CovBlock& b) {
  std::vector<std::string> lines;
  lines.push_back(centred(std::string(precision == 1 ? "Description of SINGLE precision coverage "
                                                     : "Description of DOUBLE precision coverage ") +
                          name));
  auto heading = [&](const char* title) {
    // A single blank stands for an empty line; the output loop tests for exactly this text.
    lines.emplace_back(" ");
    lines.push_back(centred(title));
    lines.emplace_back(" ");
  };
  heading("FEATURE CLASSES");
  lines.emplace_back("                                    Number of  Attribute     Spatial");
  lines.emplace_back("Feature Class          Subclass     Features   data (bytes)  Index?   Topology?");
  lines.emplace_back("-------------          --------     ---------  ------------  -------  ---------");
  feature_rows(g, lines);
  heading("SECONDARY FEATURES");
  secondary_rows(g, lines);
  heading("TOLERANCES");
  auto verified = [](int32_t v) { return std::string(v ? "V" : "N") + std::string(7, ' '); };
  lines.push_back(filled("Fuzzy   =      %1,-16% %2,10% Dangle  =      %3,-16% %4,10%",
                         {real(b.dbl[0], 4), verified(g.fuzzy_verified), real(b.dbl[1], 4), verified(g.dangle_verified)}));
  heading("COVERAGE BOUNDARY");
  // dbl[2] to dbl[5] hold xmin, ymin, xmax, ymax, so X uses indexes 2 and 4 and Y uses 3 and 5.
  lines.push_back(filled("Xmin = %1,-24%            Xmax = %2,-24%", {real(b.dbl[2], 2), real(b.dbl[4], 2)}));
  lines.push_back(filled("Ymin = %1,-24%            Ymax = %2,-24%", {real(b.dbl[3], 2), real(b.dbl[5], 2)}));
  heading("STATUS");
  lines.push_back(status_line(g));
  for (std::string& l : lines) {
    if (l.size() > static_cast<size_t>(kLine)) l.resize(kLine);
    char buf[kLine];
    // An empty line goes out as one character instead of 79 blanks.
    Fstr f(buf, l == " " ? 1 : kLine);
    f.set(l);
    int32_t st = 0;
    P23WRT(f, st);
    if (st != 0) return 1;
  }
  return 0;
}

}  // namespace rptcov

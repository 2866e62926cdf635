// The six commands as the reliability tests run them: a small fixture, a command line, and the
// outputs it makes: datasets in groups (a coverage with its tables: whole or absent together)
// and plain files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "e2e.h"

namespace e2e {

struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> fixtures;  // zemfix descriptions (files under tests/data/zemfix)
  std::vector<std::pair<std::string, std::string>> files;  // (name in the directory, source file)
  const char* line;                                        // the command line, paths from the directory
  std::vector<std::vector<std::string>> outputs;  // datasets of the workspace "ws", in groups
  std::vector<std::string> file_outputs;          // plain files of the directory that it writes
  std::vector<std::string> older_files;           // file outputs that are there before the run
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline std::vector<Case> small_cases() {
  const std::string z = kSource + "/tests/data/zemfix/";
  return {
      {"tovran", "tovran", {z + "roads.zfx", z + "tables.zfx"}, {}, "TOVRAN ws/roads V # # ws/weights ws/out 10",
       {{"out"}}, {}, {}},
      {"meskil", "meskil", {z + "parcels.zfx"}, {}, "MESKIL ws/parcels ZONE # # # ws/out 2", {{"out"}}, {}, {}},
      {"pundra", "pundra", {z + "wells.zfx"}, {}, "PUNDRA ws/wells VALUE # # # ws/out 4 ZERO", {{"out"}}, {}, {}},
      {"korvel", "korvel", {z + "grids.zfx"}, {}, "KORVEL ws/band ws/out out.par ALL NOTHIN",
       {{"out", "out.bnd", "out.tic"}}, {"out.par"}, {"out.par"}},
      {"salvin", "salvin", {z + "grids.zfx"}, {}, "SALVIN ws/depth ws/out DEPTH", {{"out", "out.bnd", "out.tic"}}, {}, {}},
      {"brenik",
       "brenik",
       {},
       {{"map.etk", kSource + "/data/sample/brenik/dime.etk"}},
       "BRENIK map.etk ws/out ws/marks",
       {{"out", "out.acode", "out.bnd", "out.tic"}, {"marks", "marks.pcode", "marks.bnd", "marks.tic"}},
       {},
       {}},
  };
}

// Sets a directory up for a case: the workspace "ws" with the fixtures, the extra files.
inline void prepare(const Case& c, const std::string& dir) {
  ::mkdir((dir + "/ws").c_str(), 0700);
  ::mkdir((dir + "/tmp").c_str(), 0700);
  for (const auto& f : c.fixtures) build(dir + "/ws", slurp(f));
  for (const auto& [name, source] : c.files) spit(dir + "/" + name, slurp(source));
  for (const auto& f : c.older_files) spit(dir + "/" + f, "older contents of " + f + "\n");
}

// What the outputs are now: per group the dumps of its datasets, per file its bytes, each
// "<name>: absent" when there is none.
using Outputs = std::vector<std::vector<std::string>>;
inline Outputs outputs(const Case& c, const std::string& dir) {
  Outputs v;
  for (const auto& group : c.outputs) {
    v.emplace_back();
    for (const auto& o : group) v.back().push_back(o + ": " + dump(dir + "/ws", o));
  }
  for (const auto& f : c.file_outputs)
    v.push_back({f + ": " + (exists(dir + "/" + f) ? slurp(dir + "/" + f) : std::string("absent"))});
  return v;
}

inline bool is_absent(const std::string& dumped) {
  return dumped.size() >= 8 && dumped.compare(dumped.size() - 8, 8, ": absent") == 0;
}

// What may be found of an output after a failed run besides the whole new output or the
// output as it was before the run.
enum class Left {
  kNothingElse,
  kTables,  // whole tables of a new coverage that never appeared (a kill in the moment after
            // its tables entered the QIRO directory and before the coverage was moved into place)
};

// Each output (a group: a coverage with its tables, a grid, a file) is whole and equal to the
// good run's, or as it was before the run.
inline void expect_whole_or_before(const Outputs& now, const Outputs& good, const Outputs& before, Left left,
                                   const std::string& context) {
  for (size_t g = 0; g < now.size(); ++g) {
    if (now[g] == good[g] || now[g] == before[g]) continue;
    const bool orphans = left == Left::kTables && is_absent(now[g][0]) && is_absent(before[g][0]);
    for (size_t i = orphans ? 1 : 0; i < now[g].size(); ++i) {
      if (orphans && now[g][i] == before[g][i]) continue;
      EXPECT_EQ(now[g][i], good[g][i]) << "output as before the run:\n" << before[g][i] << "\n" << context;
    }
  }
}

// True when no output is there at all.
inline bool none_there(const Outputs& now) {
  for (const auto& group : now)
    for (const auto& o : group)
      if (!is_absent(o)) return false;
  return true;
}

// The datasets of a workspace that are none of the outputs (the inputs).
inline std::vector<std::string> inputs(const Case& c, const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& n : entries(dir + "/ws")) {
    bool output = n == "qiro" || n[0] == '.';
    for (const auto& group : c.outputs)
      for (const auto& o : group) output = output || o == n;
    if (!output) v.push_back(dump(dir + "/ws", n));
  }
  return v;
}

// The settings of a run: scratch files of the command and of zemexec inside the directory.
inline std::vector<std::string> run_env(const std::string& dir) { return {"TMP=" + dir + "/tmp", "TMPDIR=" + dir + "/tmp"}; }

}  // namespace e2e

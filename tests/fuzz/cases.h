// The six commands as the reliability tests run them: a small fixture, a command line, the
// datasets and files it makes, and whether an older dataset of an output's name may be there.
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
  std::vector<std::string> outputs;       // datasets of the workspace "ws" that the command makes
  std::vector<std::string> file_outputs;  // plain files of the directory that it writes
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline std::vector<Case> small_cases() {
  const std::string z = kSource + "/tests/data/zemfix/";
  return {
      {"tovran", "tovran", {z + "roads.zfx", z + "tables.zfx"}, {}, "TOVRAN ws/roads V # # ws/weights ws/out 10", {"out"}, {}},
      {"meskil", "meskil", {z + "parcels.zfx"}, {}, "MESKIL ws/parcels ZONE # # # ws/out 2", {"out"}, {}},
      {"pundra", "pundra", {z + "wells.zfx"}, {}, "PUNDRA ws/wells VALUE # # # ws/out 4 ZERO", {"out"}, {}},
      {"korvel", "korvel", {z + "grids.zfx"}, {}, "KORVEL ws/band ws/out out.par ALL NOTHIN", {"out", "out.bnd", "out.tic"},
       {"out.par"}},
      {"salvin", "salvin", {z + "grids.zfx"}, {}, "SALVIN ws/depth ws/out DEPTH", {"out", "out.bnd", "out.tic"}, {}},
      {"brenik",
       "brenik",
       {},
       {{"map.etk", kSource + "/data/sample/brenik/dime.etk"}},
       "BRENIK map.etk ws/out ws/marks",
       {"out", "out.acode", "out.bnd", "out.tic", "marks", "marks.pcode", "marks.bnd", "marks.tic"},
       {}},
  };
}

// Sets a directory up for a case: the workspace "ws" with the fixtures, the extra files.
inline void prepare(const Case& c, const std::string& dir) {
  ::mkdir((dir + "/ws").c_str(), 0700);
  ::mkdir((dir + "/tmp").c_str(), 0700);
  for (const auto& f : c.fixtures) build(dir + "/ws", slurp(f));
  for (const auto& [name, source] : c.files) spit(dir + "/" + name, slurp(source));
}

// What the outputs are now: one dump per dataset, the bytes of each file ("absent" for none).
inline std::vector<std::string> outputs(const Case& c, const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& o : c.outputs) v.push_back(o + ": " + dump(dir + "/ws", o));
  for (const auto& f : c.file_outputs)
    v.push_back(f + ": " + (exists(dir + "/" + f) ? slurp(dir + "/" + f) : std::string("absent")));
  return v;
}

inline std::vector<std::string> absent(const Case& c) {
  std::vector<std::string> v;
  for (const auto& o : c.outputs) v.push_back(o + ": absent");
  for (const auto& f : c.file_outputs) v.push_back(f + ": absent");
  return v;
}

// The settings of a run: scratch files of the command and of zemexec inside the directory.
inline std::vector<std::string> run_env(const std::string& dir) { return {"TMP=" + dir + "/tmp", "TMPDIR=" + dir + "/tmp"}; }

}  // namespace e2e

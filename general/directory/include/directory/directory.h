// The paged listing of a workspace or directory by dataset kind, and the batch lister of the
// stacks of a workspace.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace directory {
// Listing kinds of DIRFEA.
constexpr int32_t kCoverages = 1;
constexpr int32_t kTins = 2;
constexpr int32_t kGrids = 3;
constexpr int32_t kQiroTables = 4;
constexpr int32_t kFeatureClasses = 5;  // of one coverage
constexpr int32_t kStacks = 6;
constexpr int32_t kImages = 7;
constexpr int32_t kKelvarnDatabases = 8;
constexpr int32_t kKelvarnLibraries = 9;
constexpr int32_t kKelvarnLayers = 10;
constexpr int32_t kBatch = 200;  // names fetched at once
}  // namespace directory

// Writes the listing of `name` (a workspace or directory, optionally ending in a name pattern
// such as "ws/a*"; for kFeatureClasses a coverage) by kind through the paged writer: four
// names a line, the first batch of 200 sorted, later batches in directory order after a
// warning. Status 0 done; -1 workspace, directory or coverage missing; otherwise the status
// of the lister that failed (reported, not shown as an empty workspace), or -1 for the
// Kelvarn kinds while no Kelvarn database can be defined.
void DIRFEA(Fstr name, const int32_t& kind, int32_t& status);
// The next batch of stack names of a workspace: directory entries numbered from 1 in the
// reader's order, those below `position` skipped, the position advanced past each entry
// examined; a sub-directory that is a stack goes into the next field of `names` (the first
// field of the caller's array, fields of names.len() characters). Stops at `maximum` names or
// the end of the directory. Status 0; -1 not a workspace; or the directory reader's status.
void WRKSTK(Fstr workspace, const int32_t& maximum, int32_t& position, Fstr names, int32_t& count,
            int32_t& status);
// Called with the coverage when a feature-class listing ends; does nothing.
void DRFEA2(Fstr name);

// EXTERNAL: registering coverages, grids and stacks with the QIRO directory of the workspace
// they lie in, one by name or every one below a directory, with a line in each one's log file.
#pragma once
#include <cstdint>
#include <vector>

#include "base/fstr.h"

// EXTERNAL of one dataset by name, with the history text "external <name>": as EXTWRK.
void EXTERNL(Fstr name, int32_t& status);
// EXTERNAL of one dataset with a history text: 0; -1 no coverage, grid or stack of the name
// (non-fatal error "Geo_dataset %1% does not exist"); -10 the feature library refused it. A
// coverage without its TIC and BND tables gets them built first.
void EXTWRK(Fstr name, Fstr history, int32_t& status);
// Appends the log line "(I8,I4,I4,I6,I6,A)" to the dataset's log file (ANAME kind 31): date,
// time, 0, 0, 0 and the history text without its trailing blanks. 0, or the status of the
// failing file call.
void EXTLOG(Fstr path, Fstr history, int32_t& status);
// EXTERNAL on every dataset below the directory (depth first, in the reader's order; a
// directory that is no dataset is searched further down; hidden entries, which are the
// temporaries of datasets being written, and symbolic links are passed by). Coverages go with
// the history text "externalall", grids and stacks with "external <path>", each kind in
// batches of at most 199. The status is that of the last dataset run after the walk (0 when
// there was none): a dataset that fails stops nothing and is reported by its own message; the
// count of the datasets that failed is kept in extcmn and reported as a warning.
void EXTALL(Fstr dir, int32_t& status);

// The last EXTALL: the sizes of the batches it ran, in their order (coverages and grids
// alike), and how many datasets failed.
struct ExternalBlock {
  std::vector<int32_t> batches;
  int32_t failed = 0;
};
extern ExternalBlock extcmn;

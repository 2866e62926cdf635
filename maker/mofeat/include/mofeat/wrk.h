// mofeat: workspaces: the workspace test, setting up a workspace's QIRO directory, registering
// a dataset with the workspace it lies in, and the coverage and table tests of EXTERNAL.
//
// A workspace is a directory whose "qiro" directory holds a directory file ("zem.dir" NEW,
// "zemdr9" PRE-7.0; the convention is the base library's naming service's, mobase/wsnames.h).
// Status words as cover.h: 0; -1 missing; -2 refused; -4 corrupt (a message names the file);
// -5 a write failed.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

// Flags of a directory: 1 (the low bit) when it is a workspace, else 0.
MO_EXPORT void WRKEXI(Fstr dir, int32_t& flags);
// Sets up the QIRO directory of the workspace holding `path` (the path of a dataset name, such
// as "DUMMY", inside it): the "qiro" directory and an empty directory file in the session's
// convention; a workspace that has them already is left as it is. Status 0; -1 the workspace
// directory is missing or "qiro" cannot be made; -5 the directory file cannot be written.
MO_EXPORT void CREIFT(Fstr path, int32_t& status);
MO_EXPORT int32_t creiftC(const char* path);
// Registers a coverage, grid or stack with the QIRO directory of the workspace it lies in:
// a workspace without a directory file gets one, in the dataset's convention; a workspace of
// the other convention refuses the dataset (one workspace holds one convention). Status 0;
// -1 no such dataset; -2 refused (non-fatal message); -4 a corrupt directory file; -5 a write
// failed.
MO_EXPORT void EXQIRO(Fstr path, int32_t& status);
// After a workspace conversion: the feature library keeps no name state (every name comes
// from the naming service), so there is nothing to reset.
MO_EXPORT void RESETQIRO83();
// A coverage (its TIC file, in either convention): exists 1, else 0.
MO_EXPORT void CEXIST(Fstr cover, int32_t& exists);
MO_EXPORT int32_t cexistC(const char* cover);
// A table of a QIRO directory and owner word: exists 1, else 0.
MO_EXPORT void INFEXF(Fstr table, Fstr dir, Fstr word, int32_t& exists);
MO_EXPORT int32_t infexfC(const char* table, const char* dir, const char* word);
// Builds the TIC and BND attribute tables ("<cover>.tic", "<cover>.bnd") of a coverage from
// its TIC and BND files (as EXTCOV does). The second coverage, the kind (4: both), the prefix,
// the table name and the work field are taken as the callers pass them. Status as EXTCOV.
MO_EXPORT void BLDEXS(Fstr cover, Fstr cover2, const int32_t& kind, Fstr prefix, Fstr table, Fstr work,
                      int32_t& status);
// The lock of a QIRO directory that the library holds while it reads and rewrites the
// directory's file, for others that rewrite it (the workspace conversion): qdirlockC waits for
// the lock and gives its handle (-1 when the directory cannot be opened); qdirfreeC releases it.
MO_EXPORT int32_t qdirlockC(const char* qiro);
MO_EXPORT void qdirfreeC(int32_t handle);

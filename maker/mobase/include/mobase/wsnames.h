// mobase: the naming service of workspaces: the two file-name conventions and every file name
// of a workspace in each.
//
// - NEW gives every file an 8.3-compatible name, mostly by adding ".adf", and names the QIRO
//   directory file "zem.dir"; PRE-7.0 uses names without extension ("tic", "zemdr9"). One
//   workspace holds one convention. A session works with NEW names unless the setting
//   ZEM_NAMES is "PRE70"; a workspace without a QIRO directory file takes the session's.
// - Every library asks this service for its file names: the feature library for the files of
//   coverages and QIRO directories, the grid library for its header, the TIN and raster code
//   for TIN files and world files, the workspace conversion for both conventions at once.
// - Nothing is cached: every answer reads the disk, so a converted workspace answers anew.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fstr.h"
#include "mobase/export.h"

// Conventions.
constexpr int32_t kNamesNew = 1;
constexpr int32_t kNamesPre = 2;

// ---- Conventions -------------------------------------------------------------------------
// 1 when the session works with NEW names (the setting ZEM_NAMES is not "PRE70"), else 0.
MO_EXPORT int32_t YES83ISON();
// 1 when the workspace holding the dataset path (its directory) uses NEW names, else 0.
MO_EXPORT int32_t IS83WORKSPACE(Fstr path);
MO_EXPORT int32_t is83workspaceC(const char* path);
// Drops remembered answers: none are kept, every answer reads the disk.
MO_EXPORT void RESET83();

// The session's convention.
MO_EXPORT int32_t wsn_session();
// A QIRO directory's convention: its directory file ("zem.dir" wins over "zemdr9"), else the
// session's.
MO_EXPORT int32_t wsn_qiro(const std::string& qiro_dir);
// A workspace directory's convention: that of its "qiro" directory.
MO_EXPORT int32_t wsn_workspace(const std::string& workspace);
// A dataset directory's convention: from its own files (its marker, or an arc, label, polygon
// or BND file of a coverage being built), else its workspace's (the directory above it).
MO_EXPORT int32_t wsn_dataset(const std::string& dataset);

// ---- Dataset kinds -----------------------------------------------------------------------
constexpr int32_t kDsNone = 0;
constexpr int32_t kDsCover = 1;     // coverage, grid or stack: "tic", "dbltic", "stk", "hdr"
constexpr int32_t kDsTin = 2;       // "tdenv" or "denv." / "tdenv.adf"
constexpr int32_t kDsTinPre60 = 3;  // "env." alone: a TIN older than 6.0, in neither convention
constexpr int32_t kDsMapComp = 4;   // "env" / "env.dat"
// The kind of a directory by its markers, first kind first, either convention; `names` gets
// the convention of the marker found (unchanged for kDsNone and kDsTinPre60).
MO_EXPORT int32_t wsn_kind(const std::string& dir, int32_t* names);
// The markers of the kinds in a convention: coverage, grid or stack (4), TIN (NEW 1, PRE-7.0
// 2), map composition (1).
MO_EXPORT std::vector<std::string> wsn_cover_markers(int32_t names);
MO_EXPORT std::vector<std::string> wsn_tin_markers(int32_t names);
MO_EXPORT std::string wsn_mapcomp(int32_t names);  // "env.dat" / "env"

// ---- Files of coverage, grid and stack directories ---------------------------------------
// The rules between the conventions, for one directory entry (no path): true and the other
// convention's name in `out` when the name changes, false and `out` empty otherwise (also
// when `out` is too small). The grid cells file "cells.tif" keeps its name, as names ending in
// ".qex" and ".dbf" do.
MO_EXPORT bool cvt_name_to_new(const char* name, char* out, size_t cap);
MO_EXPORT bool cvt_name_to_old(const char* name, char* out, size_t cap);
// A file's name in the convention from its PRE-7.0 name ("tic" gives "tic.adf" or "tic").
MO_EXPORT std::string wsn_file(int32_t names, const std::string& pre_name);
// A dataset's path with the dataset's own name (the last component) lower-cased: dataset
// names are lower case, the directories above keep their case.
MO_EXPORT std::string wsn_lower_dataset(std::string path);
// The rule for the names of datasets, one for every command and tool: the dataset's own name
// (the last part of its path) is made of ASCII letters, digits, "_", "-" and "." and begins
// with a letter or a digit; the directories above it are free. The rule's text, for messages.
MO_EXPORT extern const char* const kDatasetNameRule;
// Empty when the path keeps the rule; else the message: the name, and the rule.
MO_EXPORT std::string wsn_name_problem(const std::string& path);
// The cause a command's message about a dataset gives (mescauseC), from what is on disk under
// `path`, the name the user gave; `kind` is what the command wanted ("coverage", "grid").
// For an input: "ws/roads: no such coverage", "ws: no such directory", "ws/roads is a grid, not
// a coverage", "ws/roads is a file, not a coverage", or empty when a dataset of the kind is
// there (the failing file then says why). For an output: "ws/g: a grid of that name exists"
// (a coverage, a stack, a directory ...), or empty when nothing is there.
MO_EXPORT std::string wsn_dataset_cause(const std::string& path, const std::string& kind, bool output);
// Makes that the cause of the next error-level message, unless a cause is waiting already.
MO_EXPORT void wsn_give_cause(const std::string& path, const std::string& kind, bool output);
// The path of a file of a dataset directory, in the dataset's convention (wsn_dataset).
MO_EXPORT std::string wsn_dataset_file(const std::string& dataset, const std::string& pre_name);
// The projection file of a dataset of any kind (coverage, grid, stack or TIN), its own name
// lower-cased: "prj.adf" in the NEW convention, "prj" in the PRE-7.0 one, by wsn_dataset. The
// one answer for every reader and writer of projection files.
MO_EXPORT std::string wsn_projection_file(const std::string& dataset);
// The projection file's name (no path) in a convention.
MO_EXPORT std::string wsn_projection_name(int32_t names);
// A grid tile of level k (0 .. 3) and numbers n, m (0 .. 999), with the trailing "x":
// NEW "w001002.adf", PRE-7.0 "q0x1y2". Empty for values out of range.
MO_EXPORT std::string wsn_tile(int32_t names, int32_t k, int32_t n, int32_t m, bool x);

// ---- TIN directories ---------------------------------------------------------------------
// Components of the TIN file set.
constexpr int32_t kTinHeader = 1, kTinEdges = 2, kTinHull = 3, kTinMask = 4, kTinMaskExt = 5,
                  kTinNodes = 6, kTinXY = 7, kTinZ = 8, kTinPrj = 9, kTinNid = 10;
constexpr int32_t kTinComponents = 10;
// Forms of the names.
constexpr int32_t kTinNew = 0;    // "tdenv.adf"
constexpr int32_t kTinPre61 = 1;  // "tdenv"
constexpr int32_t kTinPre60 = 2;  // "denv."
// A component's file name in a form; the header's PRE-7.0 alias "tenv" comes from
// wsn_tin_alias. Empty for an unknown component or form.
MO_EXPORT std::string wsn_tin(int32_t component, int32_t form);
MO_EXPORT std::string wsn_tin_alias();
// The component and form of a TIN name code (codes 51 .. 55, 74, 75 of 6.1 and later: the
// NEW or 6.1 form by the TIN's convention; 81 .. 85, 87, 88: the 6.0 form). False for another
// code.
MO_EXPORT bool wsn_tin_code(int32_t code, int32_t names, int32_t& component, int32_t& form);

// ---- World files of images ---------------------------------------------------------------
// The squeezed extension of 8.3 names: an extension of exactly 5 characters with its dot
// whose last character is "w" or "W" loses its second letter: "tifw" gives "tfw".
MO_EXPORT std::string wsn_squeeze(const std::string& name);
// An image's world file in the convention: NEW the squeezed image name + "w", PRE-7.0 the
// image name + "w".
MO_EXPORT std::string wsn_world(int32_t names, const std::string& image);
// The names under which a world file is looked for in the convention, in probe order: NEW
// + "w" and + "W" squeezed; PRE-7.0 + "w", + "W", + ".world", + ".WORLD".
MO_EXPORT std::vector<std::string> wsn_world_candidates(int32_t names, const std::string& image);
// The first candidate of the convention that holds six numbers (a world file counts only
// then): 1 and its name, or -1 and the name a world file of the convention would have.
MO_EXPORT int32_t wsn_world_find(int32_t names, const std::string& image, std::string& found);

// ---- QIRO directories --------------------------------------------------------------------
MO_EXPORT std::string wsn_qiro_file(int32_t names);  // "zem.dir" / "zemdr9"
MO_EXPORT std::string wsn_namespace(int32_t names);  // "zem.nsp" / "zemnsp"
// The fourteen extensions of a table's files, in their order: dat, nit, his, sav, acc, src,
// obj, scr, idx, set, lim, syr, szc, ndx.
MO_EXPORT const std::vector<std::string>& wsn_table_exts();
// A table's file of an extension for its file number: NEW "zem0007.dat", PRE-7.0 "zem007dat".
// The data file of a table with external data has the name of its "dat" file. Empty for a
// number the convention cannot write (NEW 0 .. 9999, PRE-7.0 0 .. 999).
MO_EXPORT std::string wsn_table_file(int32_t names, int32_t number, const std::string& ext);
// The files of index part k (1 .. 4095 NEW, 1 .. 9999 PRE-7.0) of a table: which 'r', 'h', 'c'
// or 'i'. NEW "zem0007h.003"; PRE-7.0 "zem0070003h" (r: no letter). `alt` asks for the second
// PRE-7.0 spelling of the h, c and i files: "zem0070003.his", ".cti", ".his.cti".
MO_EXPORT std::string wsn_index_part(int32_t names, int32_t number, int32_t k, char which, bool alt);

// Workspace conversion between the file-name conventions NEW and PRE-7.0, in place: every
// dataset file, TIN file, map composition file, image world file and QIRO directory of the
// workspace (nested directories included) is renamed with the names of the base library's
// naming service (mobase/wsnames.h), and each QIRO directory file is rewritten.
//
// - Checks first, changing nothing: write access to everything that will be renamed, no
//   mixture of conventions in a QIRO directory, not converted already, at most 999 tables
//   for PRE-7.0.
// - A rename never replaces a file. A file of a dataset, a map composition or a world file
//   that cannot be renamed is reported and the conversion goes on; a failed rename of a TIN
//   file, of a QIRO directory file or of a table's file ends it. Each QIRO directory file is
//   written anew under a temporary name, synced and put into place before its tables' files
//   are renamed, and the old one is removed last.
// - A conversion that leaves files in the old names (a rename that failed, index parts that
//   the table's ".nit" file does not count) ends with a warning that names each of them in
//   place of "successfully converted".
// - An interrupt (SIGINT) only sets the break flag: the conversion finishes the workspace,
//   reports "BREAK: ..." once and returns -1. The flag stays set for the process.
// - The messages go through the base library's inform level; the two lines that say whether
//   a failure left the data intact are written on standard output.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fstr.h"

// Direction 1 converts NEW to PRE-7.0, 2 PRE-7.0 to NEW. -1 the directory does not exist or
// the user interrupted; 0 otherwise, whether it was converted, not eligible or failed (the
// messages say which).
int convert_workspace(const int32_t* direction, const char* path);
// The same for a blank-padded path field (at most 128 characters are used); status is the
// converter's result.
void wrkcnvC(const int32_t& direction, Fstr path, int32_t& status);

// The QIRO directories (with a directory file) found by the checks, to be converted after the
// datasets; `top` when the workspace's own "qiro" is one of them.
struct CvtDirs {
  std::vector<std::string> qiro;
  bool top = false;
};
// The checks; true when the workspace may be converted (a map composition or a TIN was seen,
// or its "qiro" has a directory file).
bool cvt_check_workspace(bool to_new, const char* path, CvtDirs& dirs);
// One QIRO directory (named "qiro", "access" or "monitor"); `flag` when it has a directory
// file. True when it may be converted (also when it has no directory file).
bool cvt_check_qiro_dir(bool to_new, const char* qiro, const char* workspace, bool& flag);
// True when the NEW directory file "zem.dir" holds fewer than 1000 live tables.
bool cvt_count_qiro_files(const char* qiro);
// True when every file of the directory is writable (sub-directories and links pass).
bool cvt_dir_writable(const char* dir);
// 1 converted; 0 nothing changed; -1 failed part-way.
int cvt_workspace_walk(bool to_new, const char* path, const CvtDirs& dirs);
// Renames the files of a coverage, grid or stack directory; a file that cannot be renamed is
// reported and kept in the conversion's list of files left. False when it cannot be listed.
bool cvt_rename_dataset_files(bool to_new, const char* workspace, const char* dataset);
// 1; -1 a rename failed; 0 the TIN directory could not be entered or listed.
int cvt_tin(bool to_new, const char* workspace, const char* tin);
// Rewrites a QIRO directory's directory file and renames its tables' files. False after its
// message.
bool cvt_qiro_dir(bool to_new, const char* workspace, const char* qiro);
// Renames the files of one table (numbers as text: 4 digits NEW, 3 PRE-7.0). False when a
// rename failed. Index parts beyond those its ".nit" file counts keep their names, each
// reported and kept in the list of files left.
bool cvt_qiro_table_files(bool to_new, bool own, const char* old_number, const char* new_number,
                          const char* table, const char* qiro);
// 0 when the directory was made the current one.
int cvt_chdir(const char* path);
// Removes trailing blanks in place.
void cvt_trim_blanks(char* text);

// The conversion's process-wide state.
struct ConvertBlock {
  volatile std::sig_atomic_t brk = 0;  // set by the interrupt handler, never cleared
  bool announced = false;              // the BREAK message has been given
  int64_t renames = 0;                 // renames done by the conversions of the process
  std::vector<std::string> left;       // files the last walk left in the source names
};
extern ConvertBlock cvtcmn;

#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "wrksys/wrkparse.h"

// Workspaces: creating, making current, copying, renaming and deleting workspaces; the batch
// listers of coverages, images and TINs; the TIN test.
//
// A workspace is a directory of datasets beside one QIRO directory ("qiro"); the feature
// library's WRKEXI decides which directory is one. Names are resolved with the base library's
// ANAME (kind 0) into paths of at most 128 characters; a name that does not resolve fails as a
// missing workspace would. Status 0 for success; the failures of each routine are listed
// with it.

// ---- Workspace operations ----------------------------------------------------------------
// Creates a workspace: the directory when it is missing, and its QIRO directory in the
// session's file-name convention. -1 already a workspace; else the status of the failing
// directory or table call.
void WRKCRE(Fstr name, int32_t& status);
// Makes a workspace the current directory: 0; -1 the directory was made current but is no
// workspace; -2 it could not be made current.
void WRKSET(Fstr name, int32_t& status);
// Copies a workspace (the tree, then EXTERNAL on every dataset of the copy), and converts
// the copy to the session's file-name convention. -1 the source is no workspace; -2 the
// target exists (even as an empty directory); -3 the copy failed (nothing is left of it);
// -4 EXTERNAL of the last dataset failed, or the conversion found no directory or was
// interrupted. Once the tree is copied it stays, whatever follows; a conversion that fails
// otherwise leaves the status 0 (its messages say what is in the copy).
void WRKCPY(Fstr from, Fstr to, int32_t& status);
// Renames a workspace (never onto an existing name, nor onto another file system), then runs
// EXTERNAL on every dataset of it: EXTALL's status; -1 for every other failure, both names
// unchanged.
void WRKRNM(Fstr from, Fstr to, int32_t& status);
// Deletes a workspace: the status of the tree delete; -1 not a workspace.
void WRKDEL(Fstr name, int32_t& status);

// ---- Listings ----------------------------------------------------------------------------
// Batch listers: `names` (and `types`) are the first fields of the caller's arrays (fields of
// names.len() characters one after the other); `batch` is how many fit. Entries of the
// directory are numbered from 1 in the reader's order (byte order of their names); entries
// below `position` are skipped, the position advances past each entry examined, and the
// listing stops when `batch` names were found or the directory ends. The caller starts at
// position 1 and calls again until fewer than `batch` names come back. Each name is the entry
// name, blank-padded or cut to the field.
// Coverages (sub-directories that CEXIST accepts): 0; -1 not a workspace; or the reader's
// open status.
void WRKCOV(Fstr workspace, const int32_t& batch, int32_t& position, Fstr names, int32_t& count,
            int32_t& status);
// Images (files and sub-directories that IMGEXI accepts), with their type names: 0; -1 no
// such directory; or the reader's open status.
void WRKIMG(Fstr dir, const int32_t& batch, int32_t& position, Fstr names, Fstr types, int32_t& count,
            int32_t& status);
// TINs (sub-directories that TINEXI accepts): as WRKIMG.
void WRKTIN(Fstr dir, const int32_t& batch, int32_t& position, Fstr names, int32_t& count, int32_t& status);
// Resets the record counter of the QIRO table listing.
void WRKGET(int32_t& record);

// A TIN: exists 1 when its header file exists (the NEW or 6.1 name, else the 6.0 name),
// else 0.
void TINEXI(Fstr name, int32_t& exists);

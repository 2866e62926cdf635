// Kelvarn archives: the archive log, the kind of an archive, deleting one, and the closed
// transactions it keeps (docs/formats.md).
//
// An archive is a directory holding the QIRO table "archive.log" (owner zem; record 1 gives
// id, db_id, object, library, type, purge_t, start_t, end_t); a library archive also holds
// "tiles.ts". Its "qiro" directory keeps "transactions.closed" (id, user, library, completed)
// and "data_sources.closed" (id, type, name, name2).
#pragma once
#include <cstdint>
#include <string>

// The answer of a routine that reports through a status record: a code (0 success) and its
// message, formatted but not issued. Each routine has a record of its own, overwritten by
// its next call.
struct KlStatus {
  int32_t code = 0;
  std::string message;
};

// Record 1 of an archive's log.
struct KlArchiveLog {
  int32_t id = 0, db_id = 0, type = 0, purge_t = 0, start_t = 0, end_t = 0;
  std::string object, library;
};

// Reads the archive's log into `log`: 0; -40 "Unable to open <path>"; -17 "Unable to read
// <path>" (the path of archive.log).
const KlStatus& kl_read_archive_log(const char* archive, KlArchiveLog& log);
// Whether the archive is of the kind wanted (-2: any): 1 or 0, with its kind: the log's type;
// -2 when there is no log; for a log that cannot be read, 1 or 2 when the archive holds
// tiles.ts (1 when 1 is wanted) and 0 when it does not.
int32_t kl_archive_kind(const char* archive, int32_t wanted, int32_t& kind);
// Deletes an archive's directory tree, exactly the path given (its case kept; a symbolic link
// is refused). 0; -33 no archive there (non-fatal "Archive <path> not found."); -15 it cannot
// be deleted (non-fatal "Unable to delete archive <path>.").
int32_t kl_delete_archive(const char* archive);

// The ids of closed transactions, in record order.
struct KlTransactions {
  int32_t count = 0;
  int32_t* ids = nullptr;  // malloc'd; the caller frees the list with kl_free_transactions
};
// The closed transactions of an archive whose library is `library` ("*...": any) and, unless
// `name` begins with "*", that touched the data source `name` of `type` (a source type above
// 1 counts as 1; type -1 also needs `name2`); names compare ignoring case. When from and to
// differ, a transaction completed before from (unless 0) or after to (unless 0) is left out.
// The list into `list` (null on failure): 0; -40 "Unable to open <table> table for archive
// <path> ."; -57 "Error allocating memory.".
const KlStatus& kl_closed_transactions(const char* archive, int32_t type, const char* name, const char* name2,
                                       const char* library, int32_t from, int32_t to, KlTransactions*& list);
void kl_free_transactions(KlTransactions* list);

// Kelvarn archives: the log, the kind, deleting exactly the archive named, closed transactions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kllib/klarchive.h"
#include "klhome.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = std::filesystem;

// The numbers of the row all differ, so a field filled from the wrong item shows: 12 can only come
// from ID and 7 only from DB_ID.
const char* const kLog = R"(
table archive.log
  item ID       4  5 B
  item DB_ID    4  5 B
  item OBJECT  32 32 C
  item LIBRARY 32 32 C
  item TYPE     4  5 B
  item PURGE_T  4 10 B
  item START_T  4 10 B
  item END_T    4 10 B
  rows
    12 7 roads North 1 100 200 300
end
)";

const char* const kEmptyLog = R"(
table archive.log
  item ID 4 5 B
  rows
end
)";

// LIBRARY spells one library in two cases, to show that the comparison ignores case. COMPLETED
// rises by 1000 a row, so the bounds 1500 and 3500 select exactly rows 2 and 3.
const char* const kTransactions = R"(
table transactions.closed
  item ID         4  5 B
  item USER      16 16 C
  item LIBRARY   32 32 C
  item COMPLETED  4 10 B
  rows
    1 ann North 1000
    2 bob south 2000
    3 ann north 3000
    4 cy  north 4000
end
)";

// Joined to the transactions by ID. ID 3 stands twice, with type 2 and with type -1, so the same
// transaction is found through either source.
const char* const kSources = R"(
table data_sources.closed
  item ID     4  5 B
  item TYPE   4  5 B
  item NAME  32 32 C
  item NAME2 32 32 C
  rows
    1  0 Roads x
    2  0 roads x
    3  2 roads x
    4 -1 roads y
    3 -1 RIVERS X
end
)";

struct ArchiveTest : ::testing::Test {
  klhome::Home home;
  // An empty text makes a bare directory without tables, used where a table must fail to open.
  std::string make(const std::string& name, const std::string& text) {
    const std::string dir = home / name;
    fs::create_directories(dir);
    if (!text.empty()) zemfix::build(zemfix::parse(text, name), dir);
    return dir;
  }
};

TEST_F(ArchiveTest, TheLogAndTheKind) {
  const std::string full = make("Full", kLog), empty = make("Empty", kEmptyLog), none = make("None", "");
  // An empty tiles.ts is all that sets Empty apart from Plain, and it alone turns kind 0 into kind
  // 2.
  klhome::spit(empty + "/tiles.ts", "");
  const std::string plain = make("Plain", kEmptyLog);
  KlArchiveLog log;
  const KlStatus& st = kl_read_archive_log(full.c_str(), log);
  EXPECT_EQ(st.code, 0);
  EXPECT_EQ(st.message, "");
  EXPECT_EQ(log.id, 12);
  EXPECT_EQ(log.db_id, 7);
  EXPECT_EQ(log.object, "roads");
  EXPECT_EQ(log.library, "North");
  EXPECT_EQ(log.type, 1);
  EXPECT_EQ(log.purge_t, 100);
  EXPECT_EQ(log.start_t, 200);
  EXPECT_EQ(log.end_t, 300);
  // A log that opens but has no row gives -17; a log that cannot be opened gives -40.
  EXPECT_EQ(kl_read_archive_log(empty.c_str(), log).code, -17);
  EXPECT_EQ(kl_read_archive_log(empty.c_str(), log).message, "Unable to read " + empty + "/archive.log");
  EXPECT_EQ(kl_read_archive_log(none.c_str(), log).code, -40);
  EXPECT_EQ(kl_read_archive_log(none.c_str(), log).message, "Unable to open " + none + "/archive.log");

  // A wanted kind of -2 accepts any kind found, but not a directory without a log table, whose own
  // kind is -2 with result 0. Kind 2 also satisfies a wanted 1, while kind 1 does not satisfy a
  // wanted 2.
  struct Case {
    std::string archive;
    int32_t wanted, result, kind;
  } cases[] = {
      {full, -2, 1, 1},  {full, 1, 1, 1},   {full, 2, 0, 1},
      // A log that cannot be read: tiles.ts makes a library archive.
      {empty, 1, 1, 1},  {empty, 2, 1, 2},  {empty, 0, 0, 2}, {empty, -2, 1, 2},
      {plain, 0, 1, 0},  {plain, 1, 0, 0},
      {none, -2, 0, -2}, {none, 0, 0, -2},
  };
  for (const Case& c : cases) {
    int32_t kind = 99;
    EXPECT_EQ(kl_archive_kind(c.archive.c_str(), c.wanted, kind), c.result) << c.archive << " " << c.wanted;
    EXPECT_EQ(kind, c.kind) << c.archive << " " << c.wanted;
  }
}

TEST_F(ArchiveTest, DeletingDeletesExactlyTheArchiveNamed) {
  // The first two names differ only in case, so the test needs a file system that tells them
  // apart.
  const std::string upper = make("Arch1", kLog), lower = make("arch1", kLog), none = make("nolog", "");
  klhome::spit(none + "/data", "x");
  fs::create_symlink(lower, home / "link");
  std::string held = klhome::messages_of([&] { EXPECT_EQ(kl_delete_archive(none.c_str()), -33); });
  EXPECT_NE(held.find("Archive " + none + " not found."), std::string::npos) << held;
  EXPECT_TRUE(fs::exists(none + "/data"));
  // A symbolic link is refused with -15, and both the link and the archive behind it stay.
  held = klhome::messages_of([&] { EXPECT_EQ(kl_delete_archive((home / "link").c_str()), -15); });
  EXPECT_NE(held.find("Unable to delete archive " + home / "link" + "."), std::string::npos) << held;
  EXPECT_TRUE(fs::exists(lower + "/qiro"));
  EXPECT_TRUE(fs::is_symlink(home / "link"));
  EXPECT_EQ(kl_delete_archive(upper.c_str()), 0);
  EXPECT_FALSE(fs::exists(upper));
  EXPECT_TRUE(fs::exists(lower + "/qiro"));  // the lower-case twin is another archive
  held = klhome::messages_of([&] { EXPECT_EQ(kl_delete_archive(upper.c_str()), -33); });
  EXPECT_NE(held.find("not found"), std::string::npos) << held;
}

TEST_F(ArchiveTest, ClosedTransactions) {
  const std::string archive = make("Trans", std::string(kTransactions) + kSources);
  // With the name * the type does not filter: ID 4 has only a source of type -1, yet type 0
  // returns it. Equal bounds mean no window, so 2000 and 2000 give all four rows. A to of 0 leaves
  // the end open, so 2500 and 0 give rows 3 and 4.
  struct Case {
    const char* what;
    int32_t type;
    const char *name, *name2, *library;
    int32_t from, to;
    std::vector<int32_t> ids;
  } cases[] = {
      {"all, from = to", 0, "*", "", "*", 0, 0, {1, 2, 3, 4}},
      {"all, from = to, not 0", 0, "*", "", "*", 2000, 2000, {1, 2, 3, 4}},
      {"by library, case ignored", 0, "*", "", "NORTH", 0, 0, {1, 3, 4}},
      {"by name and type 0", 0, "ROADS", "", "*", 0, 0, {1, 2}},
      {"type above 1 counts as 1", 1, "roads", "", "*", 0, 0, {3}},
      {"type -1 needs name2", -1, "roads", "Y", "*", 0, 0, {4}},
      {"type -1, another name2", -1, "rivers", "x", "*", 0, 0, {3}},
      {"name and library", 0, "roads", "", "north", 0, 0, {1}},
      {"no such source", 0, "lakes", "", "*", 0, 0, {}},
      {"a window", 0, "*", "", "*", 1500, 3500, {2, 3}},
      {"up to", 0, "*", "", "*", 0, 2500, {1, 2}},
      {"from", 0, "*", "", "*", 2500, 0, {3, 4}},
      {"edges count", 0, "*", "", "*", 2000, 3000, {2, 3}},
  };
  for (const Case& c : cases) {
    KlTransactions* list = nullptr;
    const KlStatus& st = kl_closed_transactions(archive.c_str(), c.type, c.name, c.name2, c.library, c.from, c.to, list);
    ASSERT_EQ(st.code, 0) << c.what << ": " << st.message;
    // A search that finds nothing still returns a list, with a count of 0.
    ASSERT_NE(list, nullptr) << c.what;
    EXPECT_EQ(std::vector<int32_t>(list->ids, list->ids + list->count), c.ids) << c.what;
    kl_free_transactions(list);
  }
  // A missing table is named with the archive.
  const std::string half = make("Half", kTransactions), bare = make("Bare", "");
  // Bare lacks both tables and the message names transactions.closed, so that one is reported
  // first. Half shows that data_sources.closed is required even when the name is *.
  const std::pair<std::string, std::string> missing[] = {
      {half, "Unable to open data_sources.closed table for archive " + half + " ."},
      {bare, "Unable to open transactions.closed table for archive " + bare + " ."},
  };
  for (const auto& [dir, message] : missing) {
    // Starts as a pointer that is not null, so the last check proves that a failed call sets it to
    // null.
    KlTransactions* list = reinterpret_cast<KlTransactions*>(1);
    const KlStatus& st = kl_closed_transactions(dir.c_str(), 0, "*", "", "*", 0, 0, list);
    EXPECT_EQ(st.code, -40);
    EXPECT_EQ(st.message, message);
    EXPECT_EQ(list, nullptr);
  }
}

}  // namespace

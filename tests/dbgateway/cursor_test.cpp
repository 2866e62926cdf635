// Scan cursors over the SQLite server, this process playing the session: the end of a set and
// its messages, batches, read-only cursors refused without a request, inserts without values,
// a failed pending change kept and reported, rewinding, and blob files that the client removes
// only when it made them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/path.h"
#include "dbgateway/client.h"
#include "dbgateway/csa.h"
#include "dbgateway/cursor.h"
#include "dbgateway/tbx.h"
#include "dbgateway/text.h"
#include "gateway.h"
#include "inprocess.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"

namespace {

using gwtest::Ended;
using gwtest::exit_routine;
using gwtest::last_message;

using base::exists;

class ScanCursors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int32_t status = 0;
    BASEINIT(status);
    CALL_SetCall(BASE_Call(65, slot_routine<AEXIT_fn>(&exit_routine)));
  }
  void SetUp() override {
    MESIAM(Fstr("ZEM"));
    CsaBD();
    tbx_cursors_reset();
    CsaOpen();
    file_ = dir_ / "t.db";
    gwtest::sqlite(file_, "create table t (k integer, name varchar(8), data byteblob)");
    for (int i = 1; i <= 5; ++i) gwtest::sqlite(file_, "insert into t (k, name) values (" + std::to_string(i) + ", 'n" + std::to_string(i) + "')");
  }
  void TearDown() override {
    ::unsetenv("ZEM_DBMS_FAULT");
    ::unsetenv("ZEM_DBMS_BATCH");
    CsaClose();
    CsaBD();
  }
  void connect() {
    const std::vector<std::string> f = {"db", gwtest::kServer, file_};
    std::vector<char> buf(320 * f.size(), ' ');
    for (size_t k = 0; k < f.size(); ++k) std::memcpy(&buf[320 * k], f[k].data(), f[k].size());
    int32_t n = static_cast<int32_t>(f.size()), status = 1;
    tbx_connect(Fstr(buf.data(), static_cast<int32_t>(buf.size())), n, status);
    ASSERT_EQ(status, 0);
  }
  // The server's count of requests of a code.
  int requests(int code) {
    std::string n = "db";
    const int32_t c = CsaFindServer(n.data());
    CsaReply t = tbx_free_channel();
    CsaReply r = tbx_srv_execute(c, t.status, "[#requests]");
    tbx_release_channel(t.status);
    const std::string m = r.message;
    size_t at = m.find("by code");
    std::vector<int> counts;
    for (char* p = const_cast<char*>(m.c_str()) + at + 7; *p;) counts.push_back(static_cast<int>(std::strtol(p, &p, 10)));
    return code < static_cast<int>(counts.size()) ? counts[static_cast<size_t>(code)] : -1;
  }
  int32_t open(const char* sql) {
    CsaReply r = tbx_openC("db", sql);
    EXPECT_GE(r.status, 0) << r.message;
    return r.status;
  }
  std::string text_of(int32_t t, int col) {
    std::string why;
    const csa::ColumnBlock* b = tbx_columns(t, why);
    return b ? tbx_text_at(b->cols[static_cast<size_t>(col)], tbx_current_row(t)) : why;
  }

  gwtest::TempDir dir_;
  std::string file_;
};

TEST_F(ScanCursors, EndOfTheSetAndBatches) {
  ::setenv("ZEM_DBMS_BATCH", "2", 1);
  connect();
  const int32_t t = open("select k, name from t order by k");
  for (int i = 1; i <= 5; ++i) {
    CsaReply r = tbx_fetchC(t);
    ASSERT_EQ(r.status, 0) << i << " " << r.message;
    EXPECT_EQ(text_of(t, 1), "n" + std::to_string(i));
  }
  EXPECT_EQ(requests(3), 3) << "batches of 2, 2 and 1 rows";
  MESRTN(Fstr("-"));
  nonftlC("before", -1);
  CsaReply r = tbx_fetchC(t);
  EXPECT_EQ(r.status, 100);
  EXPECT_STREQ(r.message, "End of Selected set reached");
  EXPECT_EQ(last_message(), "before") << "the first time the end is only in the reply";
  r = tbx_fetchC(t);
  EXPECT_EQ(r.status, 100);
  EXPECT_EQ(last_message(), "End of Selected set reached");
  EXPECT_EQ(requests(3), 3);
  // Back to the start: the next fetch asks for the first batch again.
  EXPECT_EQ(tbx_rewindC(t).status, 0);
  EXPECT_EQ(tbx_cursor_state(t), kCursorOpen);
  ASSERT_EQ(tbx_fetchC(t).status, 0);
  EXPECT_EQ(text_of(t, 1), "n1");
  EXPECT_EQ(requests(3), 4);
  tbx_closeC(t);
  // An empty result: 100 at once, with the server's text.
  const int32_t e = open("select k from t where k > 99");
  r = tbx_fetchC(e);
  EXPECT_EQ(r.status, 100);
  EXPECT_STREQ(r.message, "End of Selected set reached");
  tbx_closeC(e);
}

// A value that does not fit its column fails the fetch of its row, also when the server read
// its batch ahead of the request.
// A value its column cannot carry (an integer outside 32 bits) is never changed: its row is
// read, the value is marked and reading it is an error naming the column and the row of the
// result (counted across batches); the rows after it read as they are.
TEST_F(ScanCursors, ValueOutsideItsColumnIsMarkedNotChanged) {
  ::setenv("ZEM_DBMS_BATCH", "2", 1);
  gwtest::sqlite(file_, "update t set k = 3000000000 where k = 4");
  connect();
  const int32_t t = open("select k, name from t order by name");
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(tbx_fetchC(t).status, 0) << i;
    std::string why;
    const csa::ColumnBlock* b = tbx_columns(t, why);
    ASSERT_NE(b, nullptr) << why;
    const int32_t row = tbx_current_row(t);
    EXPECT_EQ(tbx_value_marked(b->cols[0], row), i == 4) << i;
    EXPECT_FALSE(tbx_value_marked(b->cols[1], row)) << i;
    EXPECT_EQ(text_of(t, 1), "n" + std::to_string(i));
    if (i == 4) {
      EXPECT_EQ(tbx_marked_message(t, b->cols[0], row), "The value of column k in row 4 is not read: its integer is outside 32 bits");
    } else {
      EXPECT_EQ(tbx_integer_at(b->cols[0], row), i);
    }
  }
  EXPECT_EQ(tbx_fetchC(t).status, 100);
  tbx_closeC(t);
}

TEST_F(ScanCursors, ReadOnlyCursorRefusedWithoutARequest) {
  connect();
  const int32_t t = open("select count(*) from t");
  ASSERT_EQ(tbx_fetchC(t).status, 0);
  const int before = requests(6) + requests(8) + requests(5);
  CsaReply d = tbx_deleteC(t);
  EXPECT_EQ(d.status, -1);
  EXPECT_STREQ(d.message, "Scan cursor is Read Only.  Delete not permitted.");
  CsaReply i = tbx_insertC(t);
  EXPECT_EQ(i.status, -1);
  EXPECT_STREQ(i.message, "Scan cursor is Read Only.  Insert not permitted.");
  EXPECT_EQ(requests(6) + requests(8) + requests(5), before);
  tbx_closeC(t);
  CsaReply v = tbx_fetchC(t);
  EXPECT_EQ(v.status, -1);
  EXPECT_STREQ(v.message, "Scan cursor is no longer valid.");
}

TEST_F(ScanCursors, InsertFollowedByAFetchWithoutValuesWritesNothing) {
  connect();
  const int32_t t = open("select k, name from t");
  ASSERT_EQ(tbx_fetchC(t).status, 0);
  ASSERT_EQ(tbx_insertC(t).status, 0);
  EXPECT_EQ(tbx_cursor_state(t), kCursorInsert);
  ASSERT_EQ(tbx_fetchC(t).status, 0);
  EXPECT_EQ(last_message(), "Warning: An Insert must be followed by a modification of data");
  EXPECT_EQ(requests(5), 0);
  tbx_closeC(t);
  EXPECT_EQ(gwtest::sqlite(file_, "select count(*) from t"), "5");
}

// A change whose write fails stays pending on its row: the caller hears of it, and the next
// write sends it again.
// A pending change whose write fails is reported once and dropped: the cursor stays on its
// row, the next moves do not send the change again (nor fail on it), the table is unchanged.
TEST_F(ScanCursors, FailedPendingChangeIsReportedOnceAndDropped) {
  ::setenv("ZEM_DBMS_FAULT", "fail4:1", 1);
  connect();
  const int32_t t = open("select k, name from t where k = 2");
  ASSERT_EQ(tbx_fetchC(t).status, 0);
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(t, why);
  ASSERT_NE(b, nullptr) << why;
  tbx_put_text(b->cols[1], tbx_current_row(t), "two");
  tbx_modifiedC(t);
  CsaReply r = tbx_fetchC(t);
  EXPECT_LT(r.status, 0);
  EXPECT_NE(std::string(r.message).find("Request 4 failed"), std::string::npos) << r.message;
  EXPECT_EQ(tbx_cursor_state(t), kCursorOnRow);
  EXPECT_EQ(text_of(t, 1), "two") << "still on its row";
  r = tbx_fetchC(t);
  EXPECT_EQ(r.status, 100) << "the next move goes on: " << r.message;
  EXPECT_EQ(tbx_rewindC(t).status, 0);
  EXPECT_EQ(tbx_fetchC(t).status, 0) << "and the cursor is read again";
  EXPECT_EQ(requests(4), 1) << "the failed change was never sent again";
  tbx_closeC(t);
  tbx_commitC("db");
  EXPECT_EQ(gwtest::sqlite(file_, "select name from t where k = 2"), "n2");
}

// A pending change that fails at close is reported to the caller of the close.
TEST_F(ScanCursors, CloseReportsAFailedPendingInsert) {
  ::setenv("ZEM_DBMS_FAULT", "fail5:1", 1);
  connect();
  const int32_t t = open("select k, name from t where k = 1");
  ASSERT_EQ(tbx_fetchC(t).status, 0);
  ASSERT_EQ(tbx_insertC(t).status, 0);
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(t, why);
  ASSERT_NE(b, nullptr);
  tbx_put_integer(b->cols[0], tbx_current_row(t), 77);
  tbx_set_null(b->cols[0], tbx_current_row(t), false);
  tbx_modifiedC(t);
  CsaReply r = tbx_closeC(t);
  EXPECT_LT(r.status, 0);
  EXPECT_NE(std::string(r.message).find("Request 5 failed"), std::string::npos) << r.message;
  EXPECT_EQ(tbx_validC(t), 0);
}

// The client removes a blob file only when it made it for that row in this run, inside the
// locator's directory: never a file that a row's value names otherwise.
TEST_F(ScanCursors, BlobFilesRemovedOnlyWhenTheClientMadeThem) {
  connect();
  const std::string victim = dir_ / "victim";
  std::ofstream(victim) << "keep me";
  ASSERT_EQ(::mkdir((dir_ / "blobs").c_str(), 0700), 0);
  const int32_t t = open("select k, data from t where k = 1");
  ASSERT_EQ(tbx_fetchC(t).status, 0);
  csa::BlobTable bt;
  size_t at = 0;
  ASSERT_TRUE(tbx_blob_table(t, bt, at));
  ASSERT_EQ(bt.entries.size(), 1u);
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(t, why);
  ASSERT_NE(b, nullptr);
  const int32_t row = tbx_current_row(t);
  // The row's value names a file this client did not make (as a server could write it).
  CsaArea a = CsaView();
  a.put_i16(at + 4, 1);
  tbx_put_text(b->cols[1], row, victim);
  tbx_set_null(b->cols[1], row, false);
  EXPECT_EQ(tbx_put_blob(t, 1, row, (dir_ / "new.byb").c_str()).status, 0);
  EXPECT_TRUE(exists(victim)) << "a value's file is not the client's to remove";
  // An empty row with a locator: the client makes the column's file and removes it when the
  // row is discarded.
  char locator[300];
  ASSERT_EQ(tbx_blob_locator(locator, sizeof locator, (dir_ / "blobs/data").c_str(), 1), 0);
  a.put_i16(at + 4, 0);
  a.put_i16(at + 6 + 2, 0);
  a.put_text(at + 6 + 4, 132, locator);
  ASSERT_EQ(tbx_empty_row(t).status, 0);
  b = tbx_columns(t, why);
  ASSERT_NE(b, nullptr);
  const std::string made = tbx_text_at(b->cols[1], tbx_current_row(t));
  EXPECT_EQ(made, dir_ / "blobs/data0.byb");
  EXPECT_TRUE(exists(made));
  EXPECT_EQ(tbx_discard_blobs(t).status, 0);
  EXPECT_FALSE(exists(made)) << "the client's own file of the discarded row";
  // A value naming a file outside the locator's directory stays, even with an empty row.
  a.put_i16(at + 4, 1);
  tbx_put_text(b->cols[1], tbx_current_row(t), victim);
  EXPECT_EQ(tbx_discard_blobs(t).status, 0);
  EXPECT_TRUE(exists(victim));
  tbx_closeC(t);
}

}  // namespace

// The database client entries that do not reach a database server yet.
#include "dbgateway/client.h"

namespace {
constexpr int32_t kFailed = -1;
constexpr int32_t kNoCursor = -1;
void no_item(DbmsItem& item) {
  for (int32_t& w : item) w = 0;
}
}  // namespace

void tbx_select(int32_t& cursor, Fstr, Fstr, int32_t& ncols, int32_t& status) {
  cursor = kNoCursor;
  ncols = 0;
  status = kFailed;
}
void tbx_describe(const int32_t&, const int32_t&, Fstr name, DbmsItem& item) {
  name.clear();
  no_item(item);
}
void tbx_blob_option(const int32_t&, const int32_t&, const int32_t&, Fstr, int32_t& status) {
  status = kFailed;
}
void tbx_fetch(const int32_t&, int32_t& status) { status = kFailed; }
void tbx_get(const int32_t&, const int32_t&, const DbmsItem&, double& number, Fstr text) {
  number = 0.0;
  text.clear();
}
void tbx_close(const int32_t&) {}
void tbx_copy_begin(Fstr) {}
void tbx_copy_column(Fstr, const int32_t&, const int32_t&, const int32_t&, Fstr, Fstr, Fstr) {}
void tbx_copy_text(Fstr) {}
void tbx_copy_create(Fstr, int32_t& status) { status = kFailed; }
void tbx_copy_drop(Fstr, Fstr) {}
void tbx_copy_prepare(int32_t& cursor, Fstr, int32_t& status) {
  cursor = kNoCursor;
  status = kFailed;
}
void tbx_copy_value(const int32_t&, const int32_t&, const DbmsItem&, const double&, Fstr) {}
void tbx_copy_insert(const int32_t&, int32_t& status) { status = kFailed; }
void tbx_copy_end(const int32_t&, int32_t& status) { status = kFailed; }
void tbx_where_check(Fstr, Fstr, Fstr, const int32_t&, Fstr, int32_t& status) { status = kFailed; }
void DBMSEXECUTE(int32_t& cursor, Fstr, Fstr, int32_t& ncols, int32_t& kind) {
  cursor = kNoCursor;
  ncols = 0;
  kind = 0;
}
void tbx_list_fetch(const int32_t&, int32_t& status) { status = kFailed; }
void tbx_list_row(const int32_t&, const int32_t&, const int32_t&, Fstr text) { text.clear(); }
void tbx_list_close(const int32_t&) {}
void tbx_describe_open(int32_t& cursor, Fstr, Fstr, int32_t& ncols, int32_t& status) {
  cursor = kNoCursor;
  ncols = 0;
  status = kFailed;
}
void tbx_describe_lines(const int32_t&, const int32_t&, Fstr text) { text.clear(); }
void tbx_describe_close(const int32_t&) {}
void tbx_column_values(const int32_t&, const int32_t&, Fstr name, int32_t& name_length,
                       int32_t& type, int32_t& width, int32_t& decimals, int32_t& display_width,
                       int32_t& status) {
  name.clear();
  name_length = type = width = decimals = display_width = 0;
  status = kFailed;
}
void tbx_columns_open(int32_t& cursor, Fstr, Fstr, int32_t& ncols, int32_t& status) {
  cursor = kNoCursor;
  ncols = 0;
  status = kFailed;
}
void tbx_column_name(const int32_t&, const int32_t&, Fstr name) { name.clear(); }
void tbx_columns_close(const int32_t&) {}
void tbx_database_info(Fstr, int32_t& count, Fstr text, int32_t& status) {
  count = 0;
  text.clear();
  status = kFailed;
}
void tbx_list_tables(Fstr, Fstr, Fstr text, int32_t& count, int32_t& status) {
  text.clear();
  count = 0;
  status = kFailed;
}
void tbx_keyed_open(int32_t& cursor, Fstr, Fstr, Fstr, const int32_t&, const int32_t&, Fstr,
                    int32_t& status) {
  cursor = kNoCursor;
  status = kFailed;
}
void tbx_column_index(const int32_t&, Fstr, DbmsItem& item, int32_t& status) {
  no_item(item);
  status = kFailed;
}
void tbx_option(const int32_t&, const int32_t&, Fstr text, int32_t& status) {
  text.clear();
  status = kFailed;
}
void tbx_cache_plan(const int32_t&, const int32_t&, const int32_t&, const int32_t&, int32_t& status) {
  status = kFailed;
}
void tbx_cache_lookup(const int32_t&, const double&, Fstr, const DbmsItem&, const int32_t&,
                      int32_t& status) {
  status = kFailed;
}
void tbx_range_open(int32_t& cursor, const double&, const double&, Fstr, Fstr, const int32_t&,
                    const int32_t&, const DbmsItem&, int32_t& status) {
  cursor = kNoCursor;
  status = kFailed;
}
void tbx_key_seek(const double&, const int32_t&, int32_t& status, Fstr) { status = kFailed; }
void tbx_key_next(const int32_t&, int32_t& status) { status = kFailed; }
void tbx_relate_update(const int32_t&, int32_t& status) { status = kFailed; }
void tbx_relate_delete(const int32_t&, int32_t& status) { status = kFailed; }
void tbx_relate_insert(const int32_t&, const double&, Fstr, int32_t& status) { status = kFailed; }
void tbx_relate_value(double& number, const int32_t&, const int32_t&, int32_t& status, Fstr text) {
  number = 0.0;
  text.clear();
  status = kFailed;
}
void tbx_relate_put_value(const double&, const int32_t&, const int32_t&, int32_t& status, Fstr) {
  status = kFailed;
}
void tbx_range_close(const int32_t&) {}
void tbx_cursor_close(const int32_t&) {}
void tbx_fetch_record(double& number, const int32_t&, int32_t& status, Fstr text) {
  number = 0.0;
  text.clear();
  status = kFailed;
}
void tbx_where_open(int32_t& cursor, Fstr, Fstr, Fstr, const int32_t&, Fstr, int32_t& status) {
  cursor = kNoCursor;
  status = kFailed;
}

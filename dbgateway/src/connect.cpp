// Connections and transactions: feature slots 8 to 15 and the dropping of a table (slot 45).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbgateway/client.h"
#include "dbgateway/csa.h"
#include "dbgateway/tbx.h"
#include "dbgateway/text.h"
#include "mobase/mes.h"
#include "stubs/misc.h"

namespace {

constexpr int32_t kConnectField = 320;  // characters of each connect field
constexpr int32_t kConnectFields = 8;

// A database name as the gateway holds it: NUL-terminated in `out` (32 bytes). False for a
// name longer than the gateway keeps (it can name no connected database).
bool held_name(std::string_view name, char (&out)[csa::kNameSize]) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.size() > kDatabaseNameChars) return false;
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
  return true;
}

// The server channel of a database, or a negative value.
int32_t find(const char* database) {
  char name[csa::kNameSize];
  if (!database || !held_name(database, name)) return -10;
  return CsaFindServer(name);
}

// Runs one statement of the client's own on a free table channel of server channel c.
CsaReply run(int32_t c, const char* statement) {
  CsaReply t = tbx_free_channel();
  if (t.status < 0) return t;
  CsaReply r = tbx_srv_execute(c, t.status, statement);
  tbx_release_channel(t.status);
  return r;
}

std::string channel_name(int32_t c) {
  return CsaView().text(csa::channel_record(c) + csa::kChannelRequest + csa::kRequestName, csa::kNameSize - 1);
}

// "commit work" or "rollback work" on every connected database; a database that cannot be
// reached is reported, so that work is never left pending without a word.
void every_server(const char* statement, const char* what) {
  for (int32_t c = 0; c < csa::kServerChannels; ++c) {
    if (CsaDescribeServer(c).status != 0) continue;
    CsaReply r = run(c, statement);
    if (r.status < 0) {
      char text[1200];
      std::snprintf(text, sizeof text, "%s FAILED for database %s: %s", what, channel_name(c).c_str(), r.message);
      nonftlC(text, -1);
    }
  }
}

int32_t transaction(const char* database, const char* statement) {
  const int32_t c = find(database);
  if (c < 0) return -1;
  return run(c, statement).status;
}

}  // namespace

int32_t tbx_connect_request(const std::vector<std::string>& fields, CsaConnectRequest& request, std::string& why) {
  request = CsaConnectRequest{};
  if (fields.size() < 2 || fields.size() > static_cast<size_t>(kConnectFields)) {
    why = std::to_string(fields.size()) + " connect fields given (2 to 8 expected)";
    return -1;
  }
  if (fields[0].empty() || fields[0].size() > kDatabaseNameChars) {
    why = "the database name must have 1 to " + std::to_string(kDatabaseNameChars) + " characters: " + fields[0];
    return -1;
  }
  if (fields[1].size() >= csa::kPathSize) {
    why = "the server path is longer than " + std::to_string(csa::kPathSize - 1) + " characters: " + fields[1];
    return -1;
  }
  char name[csa::kNameSize];
  std::snprintf(name, sizeof name, "%s", fields[0].c_str());
  tbx_lower(name);
  request.name = name;
  request.path = fields[1];
  std::string text;
  if (fields.size() > 2) text = fields[2] + "\n";
  for (size_t k = 3; k < fields.size(); ++k) {
    const size_t before = text.size();
    // An argument that would bring the text to 1024 characters is left out; a newline is put
    // on while there is room for it and the text's end.
    if (before > 0 && before + fields[k].size() < csa::kTextSize) text += fields[k];
    if (before + 2 < csa::kTextSize && text.size() + 1 < csa::kTextSize) text += "\n";
  }
  request.text = text;
  return 0;
}

void tbx_connect(Fstr fields, const int32_t& count, int32_t& status) {
  std::vector<std::string> f;
  if (count >= 1 && count <= kConnectFields && fields.len() >= count * kConnectField)
    for (int32_t k = 0; k < count; ++k) f.push_back(fields.sub(k * kConnectField, kConnectField).str());
  CsaConnectRequest request;
  std::string why;
  if (f.empty() || tbx_connect_request(f, request, why) != 0) {
    const std::string text =
        "Connect FAILED - " + (f.empty() ? std::to_string(count) + " connect fields given (2 to 8 expected)" : why);
    nonftlC(text.c_str(), -1);
    status = -1;
    return;
  }
  CsaReply r = tbx_srv_connect(request);
  if (r.status < 0) {
    nonftlC(r.message, -1);
    status = r.status;
    return;
  }
  status = 0;
}

void tbx_disconnect(Fstr database) {
  const int32_t c = find(std::string(database.trim()).c_str());
  if (c < 0) {
    nonftlC("Disconnect FAILED - No such database name", -1);
    return;
  }
  CsaArea a = CsaView();
  for (int32_t t = 0; t < csa::kTableChannels; ++t) {
    const size_t tc = csa::table_channel(t);
    if (a.i32(tc + csa::kTcState) != csa::kInUse || a.i32(tc + csa::kTcServer) != c) continue;
    // The placeholders of the database disconnect: a name put into the buffer would name a
    // dataset to release.
    char buffer[32] = " ", second[32] = " ";
    dbstb1(buffer, t);
    if (std::strcmp(buffer, " ") != 0) dbstb2(buffer, second);
  }
  CsaReply r = tbx_srv_disconnect(c);
  if (r.status < 0) nonftlC(r.message, -1);
}

void tbx_commit_all() { every_server("commit work", "Commit"); }
void tbx_rollback_all() { every_server("rollback work", "Rollback"); }

int32_t tbx_commitC(const char* database) { return transaction(database, "commit work"); }
int32_t tbx_rollbackC(const char* database) { return transaction(database, "rollback work"); }

void tbx_rollback(Fstr database, int32_t& status) { status = tbx_rollbackC(std::string(database.trim()).c_str()); }
void tbx_commit(Fstr database, int32_t& status) { status = tbx_commitC(std::string(database.trim()).c_str()); }

int32_t tbx_idbsctC(const char* database, int32_t verb, int32_t option) {
  if (verb == 2 || verb == 3) return 0;
  if (verb != 1) {
    nonftlC("Invalid control verb (tbx_idbsctC).", -1);
    return -1;
  }
  if (option != 0 && option != 1) {
    nonftlC("Invalid control verb option (tbx_idbsctC).", -1);
    return -1;
  }
  const int32_t c = find(database);
  if (c < 0) {
    nonftlC("No such database name", -1);
    return -3;
  }
  CsaReply t = tbx_free_channel();
  if (t.status < 0) return -3;
  CsaReply r = tbx_srv_execute(c, t.status, option == 0 ? "[#disconnect_action commit]" : "[#disconnect_action rollback]");
  tbx_release_channel(t.status);
  if (r.status == 0) return 0;
  nonftlC(r.message, -1);
  return -3;
}

void tbx_idbsca(const int32_t& verb, const int32_t& option, int32_t& status) {
  for (int32_t c = 0; c < csa::kServerChannels; ++c) {
    if (CsaDescribeServer(c).status != 0) continue;
    const int32_t r = tbx_idbsctC(channel_name(c).c_str(), verb, option);
    if (r == -1 || r == -2) {
      status = r;
      return;
    }
  }
  status = 0;
}

void tbx_idbsct(Fstr database, const int32_t& verb, const int32_t& option, int32_t& status) {
  status = tbx_idbsctC(std::string(database.trim()).c_str(), verb, option);
}

void tbx_drop_table(Fstr database, Fstr table, int32_t& status) {
  const std::string t(table.trim());
  if (!tbx_identifier(t.c_str())) {
    nonftlC(("Drop table FAILED - not a table name: " + t).c_str(), -1);
    status = -1;
    return;
  }
  const int32_t c = find(std::string(database.trim()).c_str());
  if (c < 0) {
    nonftlC("Drop table FAILED - No such database name", -1);
    status = -1;
    return;
  }
  CsaReply r = run(c, ("[drop table " + t + "]").c_str());
  if (r.status < 0) {
    nonftlC(r.message, -1);
    status = -1;
    return;
  }
  status = 0;
}

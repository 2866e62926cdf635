// The fixed answers of the absent Kelvarn server.
#include "kllib/klserver.h"

#include <cctype>
#include <string>

#include "kllib/kldef.h"
#include "mobase/mes.h"

namespace {

// Returned when an argument that an answer needs is null, or when a text area has no room even for
// its terminating NUL.
constexpr int32_t kMissingArgument = -17;

// Empties a NUL-terminated answer area; false when it is missing.
bool empty_area(char* text, int32_t size) {
  if (!text || size < 1) return false;
  text[0] = '\0';
  return true;
}

// Gives one value both as the function result and in the status argument, so the two cannot differ
// in the Fstr forms.
int32_t answer(int32_t value, int32_t& status) {
  status = value;
  return value;
}

}  // namespace

int32_t kl_no_connection(char* answer_area, int32_t cap) {
  empty_area(answer_area, cap);
  nonftlC("No Kelvarn database connection available.", -1);
  return -1;
}

// This 0 keeps kl_layer_path from asking kl_server_lookup, so the path is built from the
// lower-cased layer name itself.
int32_t kl_is_layer(const char*, int32_t) { return 0; }

int32_t KL_ISLAYER_F(Fstr, int32_t& kind, int32_t& status) {
  kind = 0;
  return answer(0, status);
}

// Success with an empty text means that there is no other name: kl_layer_path tests text[0] for
// this and then keeps its own layer name. With a null pair the text area is left as it was,
// because the test stops before empty_area.
int32_t kl_server_lookup(const char*, int32_t, int32_t, int32_t* pair, char* text, int32_t size) {
  if (!pair || !empty_area(text, size)) return kMissingArgument;
  pair[0] = pair[1] = 0;
  return 0;
}

int32_t KL_LOOKUP_F(Fstr, const int32_t&, const int32_t&, int32_t* pair, Fstr text, int32_t& status) {
  if (!pair) return answer(kMissingArgument, status);
  pair[0] = pair[1] = 0;
  text.clear();
  return answer(0, status);
}

// Both areas are emptied before the failure is returned, so a caller that reads them anyway finds
// empty strings; a null area is passed over.
int32_t kl_server_resolve(const char*, char* text1, int32_t size1, char* text2, int32_t size2) {
  empty_area(text1, size1);
  empty_area(text2, size2);
  return -1;
}

int32_t kl_server_op1(const char*, const char*, const char*, const char*, int32_t, int32_t) { return 0; }
int32_t kl_server_op2(const char*) { return 0; }
int32_t kl_server_op3(const char*) { return 0; }
int32_t kl_server_op4(const char*, const char*, const char*, int32_t, int32_t, char* text, int32_t size) {
  return empty_area(text, size) ? 0 : kMissingArgument;
}
int32_t kl_server_op5(const char*, int32_t, int32_t) { return 0; }
int32_t kl_server_op6(int32_t, int32_t, char* text, int32_t size) {
  empty_area(text, size);
  return 1;
}
int32_t kl_server_op7() { return 0; }
int32_t kl_server_op8(const char*) { return 0; }
int32_t kl_server_op9(const char*, int32_t) { return 0; }
int32_t kl_server_op10() { return 0; }
int32_t kl_server_op11(const char* name, int32_t n, char* t1, int32_t s1, char* t2, int32_t s2, char* t3, int32_t s3,
                       int32_t* out) {
  // With & instead of && each area is emptied even when an earlier one is missing; && would leave
  // old text in the later ones.
  const bool areas = empty_area(t1, s1) & empty_area(t2, s2) & empty_area(t3, s3);
  if (!name || !areas || !out) return kMissingArgument;
  *out = n;
  return 0;
}
int32_t kl_server_op12(const char* n1, const char* n2, const char* n3, int32_t, char* text, int32_t size) {
  const bool area = empty_area(text, size);
  return n1 && n2 && n3 && area ? 0 : kMissingArgument;
}
void kl_server_op13(int32_t) {}

int32_t KL_SERVER_OP1_F(Fstr, Fstr, Fstr, Fstr, const int32_t&, const int32_t&, int32_t& status) {
  return answer(0, status);
}
int32_t KL_SERVER_OP2_F(Fstr, int32_t& status) { return answer(0, status); }
int32_t KL_SERVER_OP3_F(Fstr, int32_t& status) { return answer(0, status); }
int32_t KL_SERVER_OP4_F(Fstr, Fstr, Fstr, const int32_t&, const int32_t&, Fstr text, int32_t& status) {
  text.clear();
  return answer(0, status);
}
int32_t KL_SERVER_OP5_F(Fstr, const int32_t&, const int32_t&, int32_t& status) { return answer(0, status); }
int32_t KL_SERVER_OP6_F(const int32_t&, const int32_t&, Fstr text, int32_t& status) {
  text.clear();
  return answer(1, status);
}
int32_t KL_SERVER_OP7_F(int32_t& status) { return answer(0, status); }
int32_t KL_SERVER_OP8_F(Fstr, int32_t& status) { return answer(0, status); }
int32_t KL_SERVER_OP9_F(Fstr, const int32_t&, int32_t& status) { return answer(0, status); }
int32_t KL_SERVER_OP10_F(int32_t& status) { return answer(0, status); }
int32_t KL_SERVER_OP11_F(Fstr, const int32_t& n, Fstr t1, Fstr t2, Fstr t3, int32_t& out, int32_t& status) {
  for (Fstr t : {t1, t2, t3}) t.clear();
  out = n;
  return answer(0, status);
}
int32_t KL_SERVER_OP12_F(Fstr, Fstr, Fstr, const int32_t&, Fstr text, int32_t& status) {
  text.clear();
  return answer(0, status);
}
void KL_SERVER_OP13_F(const int32_t&) {}

// Uses kl_layer_path as the test of the name and drops the path, so a name whose database has no
// definition also gives status 1. The fields are cleared before the name is read, so name must not
// share storage with them.
void KL_LAYER_PARTS_F(Fstr name, Fstr database, Fstr library, Fstr layer, const int32_t&, int32_t& status) {
  for (Fstr f : {database, library, layer}) f.clear();
  std::string n = name.str();
  std::string path;
  if (kl_layer_path(n.c_str(), path) != 0) {
    status = 1;
    return;
  }
  // kl_layer_path accepted the name: "[.]database.library.layer".
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n[0] == '.') n.erase(0, 1);
  // Both points exist, since kl_layer_path insists on them. For "srv.roads.main" a is 3 and b is
  // 9, which gives "srv", the five characters "roads" from index 4, and "main" from index 10.
  const size_t a = n.find('.'), b = n.find('.', a + 1);
  const std::string parts[3] = {n.substr(0, a), n.substr(a + 1, b - a - 1), n.substr(b + 1)};
  const Fstr fields[3] = {database, library, layer};
  // All three lengths are checked before a field is set, so the caller gets either the whole name
  // or three empty fields with -1, never a cut part.
  for (int i = 0; i < 3; ++i) {
    if (static_cast<int32_t>(parts[i].size()) > fields[i].len()) {
      for (Fstr f : fields) f.clear();
      status = -1;
      return;
    }
  }
  for (int i = 0; i < 3; ++i) fields[i].set(parts[i]);
  status = 0;
}

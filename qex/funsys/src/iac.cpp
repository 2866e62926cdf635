// The inter-application link queries and the inter-application parts of the environment file.
#include "qex/iac.h"

#include <string>

#include "mobase/mes.h"
#include "mobase/stream.h"

namespace qex {

namespace {

constexpr int32_t kEndOfClients = -9999;
// Largest byte count of a string record (as the argument-stream reader takes them).
constexpr int32_t kMaxString = 319;

[[noreturn]] void cannot_read(const char* reader) {
  std::string text = std::string("Cannot read argument (") + reader + ")";
  MESRTN(Fstr(reader));
  FATAL(Fstr(text), -1);
}

int32_t read_int() {
  int32_t w = 0, status = 0, one = 1;
  SREAD(one, &w, status);
  if (status != 0) cannot_read("ARGRIN");
  return w;
}

// A string record read and passed over.
void skip_string() {
  int32_t n = 0, status = 0, one = 1;
  SREAD(one, &n, status);
  if (status != 0 || n < 0 || n > kMaxString) cannot_read("ARGRCH");
  int32_t words[kMaxString / 4 + 1];
  int32_t count = n / 4 + 1;
  SREAD(count, words, status);
  if (status != 0) cannot_read("ARGRCH");
}

void write_int(int32_t v) {
  int32_t one = 1;
  SWRITE(one, &v);
}

}  // namespace

int32_t QIACOPEN() { return 0; }
int32_t MOSRVR_DISCONNECT() { return 0; }

void IacSendLink() { write_int(0); }

void IacReceiveLink() {
  if (read_int() == 0) return;
  skip_string();  // host
  skip_string();  // program number
}

void IacSendClients() { write_int(0); }

void IacReceiveClients() {
  if (read_int() == 0) return;
  while (read_int() != kEndOfClients) {
    skip_string();  // host
    skip_string();  // program number
    read_int();     // version
  }
}

}  // namespace qex

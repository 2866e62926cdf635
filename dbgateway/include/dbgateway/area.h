// The Csa shared area of a session: its layout, read and written through explicit offsets in
// little-endian order, and the checked readers of what a server leaves in it.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The answer of every gateway operation: a status (0 or positive success, negative failure)
// and a message.
struct CsaReply {
  int32_t status = 0;
  char message[1024];  // only up to its NUL is ever read: a reply is made without clearing the rest
  CsaReply() { message[0] = '\0'; }
};

// A reply with an empty message, and one with a formatted message (cut to the message's room).
CsaReply csa_status(int32_t status);
CsaReply csa_reply(int32_t status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// What a client asks of a server (area word 0): requests 0 to 8.
using CsaRequestCode = int32_t;

// A connect request: server (database) name, server program, connect text.
struct CsaConnectRequest {
  std::string name;  // at most 31 characters
  std::string path;  // at most 127
  std::string text;  // at most 1023: the connect arguments, each followed by a newline
};

// A server channel record as a client reads it.
struct CsaChannel {
  int32_t pid = 0;
  int32_t state = 0;
  uint32_t base = 0;
  CsaConnectRequest request;
};

namespace csa {

constexpr size_t kAreaSize = 336896;
constexpr int32_t kInUse = 100, kFree = 101;
constexpr int kServerChannels = 5, kTableChannels = 10, kSemaphores = 7;
constexpr int kReplySemaphore = 5, kCallbackSemaphore = 6;
constexpr int kEvents = 21;

// The head of the area.
constexpr size_t kRequestCode = 0;      // request 0-8, or call-back event 0-20
constexpr size_t kTableIndex = 4;       // table channel of the request
constexpr size_t kReply = 8;            // CsaReply: status, then the message
constexpr size_t kReplyMessage = 12;
constexpr size_t kMessageSize = 1024;
// Reserved bytes that our clients and servers use: the serial of the request written (client)
// and the serial of the request a reply answers (server, or the session for a call-back), so
// that a late reply never passes for the answer to the next request.
constexpr size_t kReplySerial = 1036;
constexpr size_t kCallbackState = 1040;  // kFree, or kInUse while a command's call-back is pending
constexpr size_t kRequestSerial = 1044;
// Reserved bytes that our processes use for the names of the session's objects: the random
// part of the semaphores' names (0 until the semaphores exist), and when the session's process
// started (so that a later process of the same number never passes for it).
constexpr size_t kSemaphoreTag = 1048;
constexpr size_t kCallbackRequest = 1056;
constexpr size_t kSessionStart = 8220;

// The names of a session's objects. Nobody else can guess them: the area is
// "/SHM_<key>_u<uid>_<tag>", the semaphores "/SEM_<key>_u<uid>_<semaphore tag>_<i>" (key and
// tags in lower-case hexadecimal, the user's number in decimal). The session draws the tag at
// random when it opens the gateway and hands it to the processes it starts in the setting
// ZEM_SESSION_TAG; the semaphore tag is drawn when the area is made and kept in its head.
constexpr const char* kTagSetting = "ZEM_SESSION_TAG";
std::string area_name(int32_t key, uint32_t uid, std::string_view tag);
std::string semaphore_name(int32_t key, uint32_t uid, uint64_t semaphore_tag, int i);
// A tag as the session draws it: 16 lower-case hexadecimal digits.
bool valid_tag(std::string_view tag);
std::string tag_text(uint64_t tag);

// Where the fields of a connect request lie in the area.
constexpr size_t kRequestName = 0, kNameSize = 32;
constexpr size_t kRequestPath = 32, kPathSize = 128;
constexpr size_t kRequestText = 160, kTextSize = 1024;
constexpr size_t kConnectRequestSize = 1184;

// Server channel records.
constexpr size_t kChannels = 2240, kChannelSize = 1196;
constexpr size_t kChannelPid = 0, kChannelState = 4, kChannelBase = 8, kChannelRequest = 12;
constexpr size_t channel_record(int c) { return kChannels + kChannelSize * static_cast<size_t>(c); }

// Table channels.
constexpr size_t kTables = 9216, kTableSize = 32768;
constexpr size_t table_channel(int t) { return kTables + kTableSize * static_cast<size_t>(t); }
constexpr size_t kTcKind = 0, kTcUpdatable = 8, kTcState = 12, kTcServer = 16, kTcFetch = 20, kTcParams = 32,
                 kTcCurrentRow = 38, kTcRowCount = 42, kTcColumns = 44, kTcUpdateFirst = 50,
                 kTcUpdateCount = 54, kTcDeleteFirst = 62, kTcDeleteCount = 66, kTcInsertFirst = 74,
                 kTcInsertCapacity = 76, kTcInsertCount = 78, kTcInsertParams = 80, kTcBlobs = 84,
                 kTcText = 88;
// The statement text and its NUL.
constexpr size_t kStatementRoom = kTableSize - kTcText;

// The statement kind that a server leaves in a table channel after request 2.
using DbmsResultKind = int32_t;
constexpr DbmsResultKind kKindRows = 500;
bool kind_has_parameters(DbmsResultKind kind);  // 501, 511, 521, 531

}  // namespace csa

// Little-endian access to an area (or a copy of one). Offsets are the caller's to keep inside
// the area; the checked readers below are for what a peer wrote.
class CsaArea {
 public:
  CsaArea() = default;
  CsaArea(uint8_t* base, size_t size) : base_(base), size_(size) {}
  bool valid() const { return base_ != nullptr; }
  uint8_t* base() const { return base_; }
  size_t size() const { return size_; }

  // Little-endian integers (inline: every value of every row is read through them).
  int32_t i32(size_t off) const {
    assert(off + 4 <= size_);
    const uint8_t* p = base_ + off;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
  }
  uint32_t u32(size_t off) const { return static_cast<uint32_t>(i32(off)); }
  uint64_t u64(size_t off) const { return static_cast<uint64_t>(u32(off)) | static_cast<uint64_t>(u32(off + 4)) << 32; }
  void put_u64(size_t off, uint64_t v) const {
    put_i32(off, static_cast<int32_t>(static_cast<uint32_t>(v)));
    put_i32(off + 4, static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
  }
  int16_t i16(size_t off) const {
    assert(off + 2 <= size_);
    const uint8_t* p = base_ + off;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
  }
  void put_i32(size_t off, int32_t v) const {
    assert(off + 4 <= size_);
    const uint32_t u = static_cast<uint32_t>(v);
    uint8_t* p = base_ + off;
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
  }
  void put_i16(size_t off, int16_t v) const {
    assert(off + 2 <= size_);
    const uint16_t u = static_cast<uint16_t>(v);
    base_[off] = static_cast<uint8_t>(u);
    base_[off + 1] = static_cast<uint8_t>(u >> 8);
  }
  // Text of a field of `room` bytes: up to its NUL, or the whole field when it has none.
  std::string text(size_t off, size_t room) const;
  // Writes text into a field of `room` bytes: cut to room - 1, NUL-terminated, the rest zeroed.
  void put_text(size_t off, size_t room, std::string_view s) const;
  void copy(size_t to, size_t from, size_t n) const;

 private:
  uint8_t* base_ = nullptr;
  size_t size_ = 0;
};

namespace csa {

void write_connect_request(const CsaArea& a, size_t off, const CsaConnectRequest& r);
CsaConnectRequest read_connect_request(const CsaArea& a, size_t off);

CsaReply read_reply(const CsaArea& a);
void write_reply(const CsaArea& a, const CsaReply& r);

CsaChannel read_channel(const CsaArea& a, int c);

// The connect text with the value of every "password=" argument masked, for descriptions.
std::string mask_passwords(std::string_view text);

// The size of one element of a column of the type code (its sign ignored) and width in a row
// buffer; 0 for a type without elements (11) or a width that cannot be one.
size_t element_size(int type, int width);

// Our servers' marks of values a row buffer could not carry as they are, one byte a row at the
// address a descriptor keeps in its first reserved bytes (0: no marks): the value's element
// is left empty, and reading it is an error that names the column, the row and the reason.
constexpr size_t kDescriptorMarks = 44;
enum ValueMark : uint8_t {
  kValueCarried = 0,
  kTextTooLong = 1,
  kTextWithNul = 2,
  kInexactNumber = 3,
  kNoDate = 4,
  kOutside32Bits = 5,
  kNoWholeNumber = 6,
  kNoNumber = 7,
};
// Why a value of a mark was not carried, as the messages say it.
const char* value_mark_text(int mark);

// One column (or parameter) with its arrays as area offsets checked against its table channel.
struct ColumnInfo {
  std::string name;
  int16_t type = 0;   // negative: accepts NULL
  int16_t width = 0;
  size_t element = 0; // bytes of one element (0: none)
  size_t data = 0;    // area offset of the data array
  size_t nulls = 0;   // area offset of the null indicators (nullable columns only)
  size_t marks = 0;   // area offset of the marks of values not carried (0: none)
  bool nullable() const { return type < 0; }
};
struct ColumnBlock {
  int16_t entries = 0;
  int16_t columns = 0;
  std::vector<ColumnInfo> cols;
};

// Turns an address a server left in table channel t into an area offset: the address less the
// server's base must lie in the channel together with the `n` bytes from it. False when not.
bool translate(uint32_t address, uint32_t server_base, int t, size_t n, size_t& off);

// Reads the column block (or a parameter block) at `address` of table channel t: the block, its
// descriptors, and the data and null arrays of `rows` rows of every column must lie inside the
// channel, and every type and width must make an element. 0, or -1 with the reason in `why`.
int read_column_block(const CsaArea& a, int t, uint32_t server_base, uint32_t address, int rows, ColumnBlock& out,
                      std::string& why);

// The blob table of a select: its entries must lie inside the channel.
struct BlobEntry {
  int16_t column = 0;
  int16_t flag = 0;
  std::string locator;
};
struct BlobTable {
  int16_t has_blobs = 0;
  int16_t empty_row = 0;
  std::vector<BlobEntry> entries;
};
int read_blob_table(const CsaArea& a, int t, uint32_t server_base, uint32_t address, BlobTable& out, std::string& why);

// The row count and current row a fetch left in table channel t, checked: 0 <= count, and
// 0 <= current <= count. 0, or -1 with the reason.
int read_rows(const CsaArea& a, int t, int& count, int& current, std::string& why);

}  // namespace csa

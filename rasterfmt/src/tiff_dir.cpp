// The TIFF directory reader: header, directory chain, entries and their data, by handle.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "mobase/fault.h"
#include "rasterfmt/tiff.h"
#include "tiff_internal.h"

namespace tiffimpl {

// Swaps count values of a tag's type in place. Values go through memcpy because the buffer need
// not be aligned for them. Types of one byte, and unknown ones, fall to the default and stay as
// they are.
void swap_values(void* data, uint16_t type, uint64_t count) {
  auto* p = static_cast<uint8_t*>(data);
  switch (type) {
    case kTiffShort:
    case kTiffSshort:
      for (uint64_t i = 0; i < count; ++i, p += 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        v = swap16(v);
        std::memcpy(p, &v, 2);
      }
      break;
    case kTiffLong:
    case kTiffSlong:
    case kTiffFloat:
    case kTiffRational:
    case kTiffSrational: {
      // A rational is two separate 32-bit words, so 3 rationals mean 6 swaps. Swapping all 8 bytes
      // at once would exchange numerator and denominator.
      const uint64_t words = (type == kTiffRational || type == kTiffSrational) ? 2 * count : count;
      for (uint64_t i = 0; i < words; ++i, p += 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        v = swap32(v);
        std::memcpy(p, &v, 4);
      }
      break;
    }
    case kTiffDouble:
      for (uint64_t i = 0; i < count; ++i, p += 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        v = swap64(v);
        std::memcpy(p, &v, 8);
      }
      break;
    default:
      break;
  }
}

// Compares pointers without looking inside dir, so callers can test a directory against this
// handle before they use it. Slots fill from the front, so the first empty one ends the search.
int32_t slot_of(const TiffHandle* h, const TiffDirectory* dir) {
  if (!dir) return -1;
  for (int32_t i = 0; i < kTiffMaxDirectories && h->slots[i]; ++i)
    if (h->slots[i] == dir) return i;
  return -1;
}

// Returns the bytes actually read, fewer than n at the end of the file and 0 when the offset
// cannot be sought. The limit test comes first because a larger offset would not survive the cast
// to off_t.
size_t read_some_at(std::FILE* f, uint64_t offset, void* data, size_t n) {
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
  return std::fread(data, 1, n, f);
}

bool read_at(std::FILE* f, uint64_t offset, void* data, size_t n) {
  return read_some_at(f, offset, data, n) == n;
}

// The seek happens even when n is 0, and such a write then counts as done.
bool write_at(std::FILE* f, uint64_t offset, const void* data, size_t n) {
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return n == 0 || fault_fwrite(data, 1, n, f) == n;
}

}  // namespace tiffimpl

using namespace tiffimpl;

namespace {

// The size of the file behind a stream; the largest value when it cannot be told (the reads
// then stop at its end).
uint64_t stream_size(std::FILE* f) {
  struct stat st;
  // Only a regular file has a meaningful st_size. For anything else the largest value lets the
  // bounds tests pass and leaves short reads to signal the end.
  if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) return static_cast<uint64_t>(st.st_size);
  return std::numeric_limits<uint64_t>::max();
}

// Whether the data of an entry read from the file can be reached: a known type, a byte count
// without overflow, and data that lie in the value field or inside the file.
bool data_usable(const TiffEntry& e, uint64_t file_size) {
  const int32_t size = tifTypeSize(e.type);
  if (size == 0) return false;
  // A 32-bit count times at most 8 fits easily in 64 bits, so the product cannot wrap.
  const uint64_t bytes = static_cast<uint64_t>(e.count) * static_cast<uint64_t>(size);
  if (bytes <= 4) return true;
  // Subtracting avoids the overflow that value + bytes could have. In a file of 100 bytes, 16
  // bytes at offset 90 fail because only 10 remain.
  return e.value <= file_size && bytes <= file_size - e.value;
}

uint64_t entry_bytes(const TiffEntry& e) {
  return static_cast<uint64_t>(e.count) * static_cast<uint64_t>(tifTypeSize(e.type));
}

// The entry of a tag in a directory read from the file, with its field, or none.
const TiffEntry* lookup(const TiffDirectory* dir, uint16_t tag, const TiffDirectory::Field** field) {
  uint32_t index = 0;
  const TiffEntry* e = tifFindTag(dir->entries.data(), tag, dir->count, &index);
  // The fields run parallel to the entries, so one index serves both. A directory not read from a
  // file gives a null field, which the get functions take as no data.
  if (e && field) *field = dir->from_file ? &dir->fields[index] : nullptr;
  return e;
}

// Mode 2: count values of the entry from value number index.
int64_t get_values(TiffHandle* h, const TiffDirectory* dir, uint16_t tag, uint32_t index, void* buffer,
                   size_t buffer_size, uint32_t count, uint16_t type) {
  const TiffDirectory::Field* field = nullptr;
  const TiffEntry* e = lookup(dir, tag, &field);
  if (!e || !field || !field->usable) return 0;
  if (type != 0 && e->type != type) return 0;
  // The second test is safe only after the first: with 5 values and index 3, at most 2 may be
  // asked for. The request is refused whole, not shortened.
  if (index >= e->count || count > e->count - index) return 0;
  const uint64_t size = static_cast<uint64_t>(tifTypeSize(e->type));
  const uint64_t bytes = size * count;
  if (bytes > buffer_size) return 0;
  remember(h, dir, tag, index, kTiffValues);
  // Up to 4 bytes of data sit in the entry itself. They come from raw, still in file order, since
  // e->value was decoded as one number and would misplace, for example, the second of two SHORTs.
  if (entry_bytes(*e) <= 4) {
    std::memcpy(buffer, field->raw + index * size, bytes);
  } else if (!read_at(h->file, static_cast<uint64_t>(e->value) + index * size, buffer, bytes)) {
    return 0;
  }
  // Only the caller's copy is swapped. The raw field keeps file order, so a repeated call gives
  // the same answer.
  if (tifNeedsSwap(h)) swap_values(buffer, e->type, count);
  return 1;
}

// Mode 3: the next piece of the tag's data.
int64_t get_bytes(TiffHandle* h, const TiffDirectory* dir, uint16_t tag, uint32_t index, void* buffer,
                  size_t buffer_size, uint32_t count) {
  const TiffDirectory::Field* field = nullptr;
  const TiffEntry* e = lookup(dir, tag, &field);
  if (!e || !field || !field->usable) return 0;
  const uint64_t total = entry_bytes(*e);
  // A run restarts when another directory or tag (or another mode) was read last.
  if (!(h->prev_dir == dir && h->prev_tag == tag && h->prev_mode == kTiffBytes)) h->run_at = 0;
  // Must follow the run test above, which needs the tag, directory and mode of the previous call.
  remember(h, dir, tag, index, kTiffBytes);
  // The smallest of the request, the buffer and what is left. With 10 bytes in total, 8 already
  // read and 4 wanted, n is 2; once the run is finished it is 0.
  const uint64_t n = std::min<uint64_t>({count, buffer_size, total - std::min(total, h->run_at)});
  if (n == 0) return 0;
  size_t got;
  if (total <= 4) {
    std::memcpy(buffer, field->raw + h->run_at, n);
    got = n;
  } else {
    got = read_some_at(h->file, static_cast<uint64_t>(e->value) + h->run_at, buffer, n);
  }
  // Advances by what was really read, so after a short read the next call resumes at the right
  // byte. The bytes are handed over in file order, without swapping.
  h->run_at += got;
  return static_cast<int64_t>(got);
}

// Mode 5: the next piece of the data at offset number index of an offsets tag.
int64_t get_offset_bytes(TiffHandle* h, const TiffDirectory* dir, uint16_t tag, uint32_t index,
                         void* buffer, size_t buffer_size, uint32_t count) {
  const TiffDirectory::Field* field = nullptr;
  const TiffEntry* e = lookup(dir, tag, &field);
  if (!e || !field || !field->usable || index >= e->count) return 0;
  if (e->type != kTiffShort && e->type != kTiffLong) return 0;
  const bool swap = tifNeedsSwap(h);
  // The offset is looked up only when a run starts; later calls go on from run_at, which already
  // points into the data.
  if (!continues(h, dir, tag, index, kTiffOffsetBytes)) {
    uint64_t at;
    if (entry_bytes(*e) <= 4) {
      // One LONG, or one or two SHORTs, in the value field (element 0 first in file order).
      at = e->type == kTiffShort ? load16(field->raw + 2 * index, swap) : load32(field->raw, swap);
    } else {
      const uint64_t size = static_cast<uint64_t>(tifTypeSize(e->type));
      uint8_t word[4];
      // Fetches just the one offset wanted: index 3 of a LONG array at 200 is read from 212.
      if (!read_at(h->file, static_cast<uint64_t>(e->value) + index * size, word, size)) return 0;
      at = e->type == kTiffShort ? load16(word, swap) : load32(word, swap);
    }
    if (at >= h->file_size) return 0;
    h->run_at = at;
  }
  remember(h, dir, tag, index, kTiffOffsetBytes);
  // Nothing here knows how long the piece of data is, so the caller must limit count; reading
  // stops by itself only at the end of the file.
  const size_t n = static_cast<size_t>(std::min<uint64_t>(count, buffer_size));
  if (n == 0) return 0;
  const size_t got = read_some_at(h->file, h->run_at, buffer, n);
  h->run_at += got;
  return static_cast<int64_t>(got);
}

}  // namespace

// Bytes per value, 0 for an unknown type. data_usable relies on that 0 to reject such entries.
int32_t tifTypeSize(uint16_t type) {
  switch (type) {
    case kTiffByte:
    case kTiffAscii:
    case kTiffSbyte:
    case kTiffUndefined:
      return 1;
    case kTiffShort:
    case kTiffSshort:
      return 2;
    case kTiffLong:
    case kTiffSlong:
    case kTiffFloat:
      return 4;
    case kTiffRational:
    case kTiffSrational:
    case kTiffDouble:
      return 8;
    default:
      return 0;
  }
}

// A linear search, so the entries need not be sorted, and the first of duplicate tags wins. When
// nothing matches, index gets kTiffTagAbsent, which must not be used as a subscript.
const TiffEntry* tifFindTag(const TiffEntry* entries, uint16_t tag, uint32_t count, uint32_t* index) {
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].tag == tag) {
      if (index) *index = i;
      return &entries[i];
    }
  }
  if (index) *index = kTiffTagAbsent;
  return nullptr;
}

TiffEntry* tifFindTag(TiffEntry* entries, uint16_t tag, uint32_t count, uint32_t* index) {
  return const_cast<TiffEntry*>(tifFindTag(static_cast<const TiffEntry*>(entries), tag, count, index));
}

// A bubble sort that ends after a pass without exchanges, so sorted entries cost one pass. The
// strict comparison keeps equal tags in their order.
void tifSortEntries(TiffEntry* entries, uint32_t count) {
  for (bool exchanged = true; exchanged && count > 1;) {
    exchanged = false;
    for (uint32_t i = 0; i + 1 < count; ++i) {
      if (entries[i].tag > entries[i + 1].tag) {
        std::swap(entries[i], entries[i + 1]);
        exchanged = true;
      }
    }
  }
}

int32_t tifNeedsSwap(const TiffHandle* h) { return h && h->file_order != h->host_order ? 1 : 0; }

// Mode 0 reads the header from the stream's current position; mode 1 starts an empty file in host
// order. On failure the stream stays open and remains the caller's to close.
TiffHandle* tifOpen(std::FILE* file, uint16_t host_order, uint16_t version, int32_t mode) {
  if (!file) return nullptr;
  auto* h = new (std::nothrow) TiffHandle;
  if (!h) return nullptr;
  h->magic = kTiffMagic;
  h->host_order = host_order;
  h->writing = mode == 1 ? 1 : 0;
  h->file = file;
  // The first 8 bytes belong to the header.
  h->next_free = 8;
  if (mode == 0) {
    uint8_t head[8];
    if (std::fread(head, 1, 8, file) != 8) {
      delete h;
      return nullptr;
    }
    // The order mark is copied undecoded and compared with host_order, because it decides how the
    // header's other numbers are read.
    std::memcpy(&h->file_order, head, 2);
    const bool swap = h->file_order != host_order;
    h->version = load16(head + 2, swap);
    h->first_offset = load32(head + 4, swap);
    if (h->version != version) {
      delete h;
      return nullptr;
    }
    h->file_size = stream_size(file);
  } else if (mode == 1) {
    h->file_order = host_order;
    h->version = version;
    h->first_offset = 0;
  }
  return h;
}

// Each call reads the next directory of the chain, and null means there is no more or it cannot be
// read. The handle owns the result until tifFree, so callers must not delete it.
TiffDirectory* tifReadIFD(TiffHandle* h, uint16_t* count) {
  if (count) *count = 0;
  if (!valid(h) || h->writing) return nullptr;
  int32_t slot = 0;
  while (slot < kTiffMaxDirectories && h->slots[slot]) ++slot;
  if (slot == kTiffMaxDirectories) return nullptr;
  const uint64_t offset = slot == 0 ? h->first_offset : h->slots[slot - 1]->next;
  // Offset 0 ends the chain; a directory inside the header or past the end is none.
  if (offset < 8 || offset >= h->file_size || h->file_size - offset < 2) return nullptr;
  const bool swap = tifNeedsSwap(h);
  uint8_t word[2];
  if (!read_at(h->file, offset, word, 2)) return nullptr;
  const uint16_t n = load16(word, swap);
  // Twelve bytes an entry plus the 4-byte next offset: 10 entries take 124 bytes.
  const uint64_t table = 12ull * n + 4;
  if (h->file_size - offset - 2 < table) return nullptr;
  auto* dir = new (std::nothrow) TiffDirectory;
  if (!dir) return nullptr;
  std::vector<uint8_t> bytes;
  try {
    fault_alloc();
    bytes.resize(table);
    dir->entries.resize(n);
    dir->fields.resize(n);
  } catch (const std::bad_alloc&) {
    delete dir;
    return nullptr;
  }
  // Carries on from where read_at left the stream, just past the entry count, so no other stream
  // call may come between.
  if (std::fread(bytes.data(), 1, table, h->file) != table) {
    delete dir;
    return nullptr;
  }
  dir->offset = static_cast<uint32_t>(offset);
  dir->capacity = dir->count = n;
  dir->from_file = true;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = bytes.data() + 12 * i;
    TiffEntry& e = dir->entries[i];
    e.tag = load16(p, swap);
    e.type = load16(p + 2, swap);
    e.count = load32(p + 4, swap);
    // A single SHORT fills only the first two bytes of the field. In a big-endian file 00 05 00 00
    // must give 5, where a 32-bit load would give 327680.
    e.value = (e.type == kTiffShort && e.count == 1) ? load16(p + 8, swap) : load32(p + 8, swap);
    std::memcpy(dir->fields[i].raw, p + 8, 4);
    // An entry whose data cannot be reached stays in the directory: tifReadTag still reports it,
    // while the modes that fetch data return 0.
    dir->fields[i].usable = data_usable(e, h->file_size);
  }
  dir->next = load32(bytes.data() + 12 * n, swap);
  // Stored only once everything has succeeded, so a failed call takes up no slot and the next call
  // tries the same offset again.
  h->slots[slot] = dir;
  if (count) *count = n;
  return dir;
}

// The value given is the decoded field, which is the data itself or its file offset depending on
// type and count. It is not checked for being reachable.
int32_t tifReadTag(TiffHandle* h, const TiffDirectory* dir, uint16_t tag, uint32_t* count, uint32_t* value) {
  if (!valid(h)) {
    raster_message("tifReadTag: bad magic number\n");
    return 0;
  }
  if (slot_of(h, dir) < 0) {
    raster_message("tifReadTag: invalid IFD\n");
    return 0;
  }
  const TiffEntry* e = tifFindTag(dir->entries.data(), tag, dir->count, nullptr);
  if (!e) return 0;
  if (count) *count = e->count;
  if (value) *value = e->value;
  return 1;
}

int32_t tifGetEntry(TiffHandle* h, const TiffDirectory* dir, uint32_t n, uint16_t* tag, uint16_t* type,
                    uint32_t* count, uint32_t* value) {
  if (!valid(h) || slot_of(h, dir) < 0 || n >= dir->count) return 0;
  const TiffEntry& e = dir->entries[n];
  if (tag) *tag = e.tag;
  if (type) *type = e.type;
  if (count) *count = e.count;
  if (value) *value = e.value;
  return 1;
}

int64_t tifGetTag(TiffHandle* h, const TiffDirectory* dir, uint16_t tag, uint32_t index, void* buffer,
                  size_t buffer_size, uint32_t* count, int32_t mode, uint16_t type) {
  // count is the request in the three modes that fetch data but the result in value-field mode,
  // which is also the only one that works on a handle being written.
  if (!valid(h) || slot_of(h, dir) < 0 || !buffer || !count) return 0;
  switch (mode) {
    case kTiffValueField: {
      const TiffEntry* e = tifFindTag(dir->entries.data(), tag, dir->count, nullptr);
      if (!e || buffer_size < 4) return 0;
      remember(h, dir, tag, index, mode);
      std::memcpy(buffer, &e->value, 4);
      *count = e->count;
      // The count doubles as the success value, so an entry with no values looks the same as an
      // absent tag.
      return e->count;
    }
    case kTiffValues:
      return h->writing ? 0 : get_values(h, dir, tag, index, buffer, buffer_size, *count, type);
    case kTiffBytes:
      return h->writing ? 0 : get_bytes(h, dir, tag, index, buffer, buffer_size, *count);
    case kTiffOffsetBytes:
      return h->writing ? 0 : get_offset_bytes(h, dir, tag, index, buffer, buffer_size, *count);
    default:
      return 0;
  }
}

// Frees the directories and the handle but leaves the stream open; tifClose deals with that.
void tifFree(TiffHandle* h) {
  if (!h) return;
  for (TiffDirectory*& d : h->slots) {
    delete d;
    d = nullptr;
  }
  h->magic = 0;
  delete h;
}

// The handle is freed even when writing or closing fails, so it must not be used again whatever
// the result.
int32_t tifClose(TiffHandle* h, int32_t close_file) {
  if (!valid(h)) {
    raster_message("bad magic number\n");
    return 0;
  }
  bool ok = true;
  if (h->dirty) {
    // Header, then each directory's offset in the field before it (the header's first-directory
    // field, then the previous directory's next field), its entries sorted by tag, and a zero
    // next offset after the last.
    uint8_t head[4];
    std::memcpy(head, &h->file_order, 2);
    std::memcpy(head + 2, &h->version, 2);
    ok = write_at(h->file, 0, head, 4);
    // Where the next directory's offset is to be written, at first byte 4 of the header.
    uint64_t link = 4;
    for (int32_t i = 0; ok && i < kTiffMaxDirectories && h->slots[i]; ++i) {
      TiffDirectory* d = h->slots[i];
      ok = write_at(h->file, link, &d->offset, 4);
      tifSortEntries(d->entries.data(), d->count);
      std::vector<uint8_t> bytes(2 + 12ull * d->count);
      std::memcpy(bytes.data(), &d->count, 2);
      for (uint32_t k = 0; k < d->count; ++k) {
        const TiffEntry& e = d->entries[k];
        uint8_t* p = bytes.data() + 2 + 12 * k;
        std::memcpy(p, &e.tag, 2);
        std::memcpy(p + 2, &e.type, 2);
        std::memcpy(p + 4, &e.count, 4);
        std::memcpy(p + 8, &e.value, 4);
      }
      ok = ok && write_at(h->file, d->offset, bytes.data(), bytes.size());
      // The next link lies right behind the entries: a directory at 8 with 2 entries takes 26
      // bytes, so its link is at 34.
      link = static_cast<uint64_t>(d->offset) + bytes.size();
    }
    const uint32_t zero = 0;
    // Ends the chain. Without any directory this lands in the header's own first-offset field.
    ok = ok && write_at(h->file, link, &zero, 4);
    ok = ok && std::fflush(h->file) == 0;
  }
  // The stream is closed even if an earlier write failed, and an error on closing counts as
  // failure because buffered data may be lost then.
  if (close_file && std::fclose(h->file) != 0) ok = false;
  tifFree(h);
  return ok ? 1 : 0;
}

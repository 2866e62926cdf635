// The TIFF directory writer: new directories, tags and their data; the file is written in host
// order and its directories are put out by tifClose.
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "mobase/fault.h"
#include "rasterfmt/tiff.h"
#include "tiff_internal.h"

using namespace tiffimpl;

namespace {

bool writable(const TiffHandle* h, const TiffDirectory* dir) {
  return valid(h) && h->writing && slot_of(h, dir) >= 0;
}

// The value field of count values of a type held in the field itself: a SHORT of count 1 is its
// number, everything else the bytes as they lie in memory.
uint32_t inline_field(uint16_t type, uint32_t count, const void* data, size_t bytes) {
  uint32_t value = 0;
  if (type == kTiffShort && count == 1) {
    uint16_t v;
    std::memcpy(&v, data, 2);
    return v;
  }
  std::memcpy(&value, data, bytes);
  return value;
}

uint64_t data_bytes(uint16_t type, uint32_t count) {
  return static_cast<uint64_t>(count) * static_cast<uint64_t>(tifTypeSize(type));
}

TiffEntry* find(TiffDirectory* dir, uint16_t tag) {
  return tifFindTag(dir->entries.data(), tag, dir->count, nullptr);
}

// Mode 2, index -1: a new entry with its values.
int64_t write_values(TiffHandle* h, TiffDirectory* dir, uint16_t tag, uint16_t type, const void* data,
                     uint32_t count) {
  const uint64_t bytes = data_bytes(type, count);
  if (tifTypeSize(type) == 0 || (bytes > 0 && !data)) return 0;
  if (bytes <= 4) return tifAddTag(h, dir, tag, type, count, inline_field(type, count, data, bytes)) ? count : 0;
  if (bytes > std::numeric_limits<uint32_t>::max()) return 0;
  const int64_t at = tifAllocSpace(h, static_cast<uint32_t>(bytes));
  if (at < 0 || !tifAddTag(h, dir, tag, type, count, static_cast<uint32_t>(at))) return 0;
  return write_at(h->file, static_cast<uint64_t>(at), data, bytes) ? count : 0;
}

// Mode 2 with an index: one value of an existing entry.
int64_t write_one_value(TiffHandle* h, TiffDirectory* dir, uint16_t tag, int64_t index, const void* data) {
  TiffEntry* e = find(dir, tag);
  if (!e || !data || index < 0 || index >= e->count) return 0;
  const uint64_t size = static_cast<uint64_t>(tifTypeSize(e->type));
  remember(h, dir, tag, static_cast<uint32_t>(index), 2);
  if (data_bytes(e->type, e->count) <= 4) {
    if (e->type == kTiffShort && e->count == 1) {
      e->value = inline_field(e->type, 1, data, 2);
    } else {
      auto* field = reinterpret_cast<uint8_t*>(&e->value);
      std::memcpy(field + index * size, data, size);
    }
    return 1;
  }
  return write_at(h->file, e->value + index * size, data, size) ? 1 : 0;
}

// Reserves the bytes of the next piece of a run; the run's data must lie in one piece, so a
// piece that would not follow the one before (other data were reserved in between) is refused.
int64_t reserve_piece(TiffHandle* h, uint32_t count, bool first) {
  const int64_t at = tifAllocSpace(h, count);
  if (at < 0) return -1;
  if (!first && static_cast<uint64_t>(at) != h->run_at) return -1;
  return at;
}

// Mode 3: the next piece of a tag's data. While the whole run fits in four bytes it is held in
// the value field; when it outgrows it, what was held moves out in front of the new piece. The
// entry's count follows the bytes of the run.
int64_t write_bytes(TiffHandle* h, TiffDirectory* dir, uint16_t tag, uint16_t type, int64_t index,
                    const void* data, uint32_t count) {
  TiffEntry* e = find(dir, tag);
  if (!e) {
    if (!tifAddTag(h, dir, tag, type, 1, 0)) return 0;
    e = find(dir, tag);
  }
  const uint32_t size = static_cast<uint32_t>(tifTypeSize(e->type));
  if (size == 0 || (count > 0 && !data)) return 0;
  const bool first = !(h->prev_dir == dir && h->prev_tag == tag && h->prev_mode == 3);
  if (first) {
    h->run_bytes = 0;
    h->run_at = 0;
  }
  remember(h, dir, tag, static_cast<uint32_t>(index), 3);
  const uint64_t total = h->run_bytes + count;
  if (total > std::numeric_limits<uint32_t>::max()) return 0;
  if (total <= 4) {
    if (first) e->value = 0;
    std::memcpy(reinterpret_cast<uint8_t*>(&e->value) + h->run_bytes, data, count);
  } else if (h->run_at == 0) {
    // The run leaves the value field: its held bytes and this piece go out together.
    uint8_t held[4];
    std::memcpy(held, &e->value, 4);
    const int64_t at = tifAllocSpace(h, static_cast<uint32_t>(total));
    if (at < 0) return 0;
    if (!write_at(h->file, static_cast<uint64_t>(at), held, h->run_bytes) ||
        !write_at(h->file, static_cast<uint64_t>(at) + h->run_bytes, data, count))
      return 0;
    e->value = static_cast<uint32_t>(at);
    h->run_at = static_cast<uint64_t>(at) + total;
  } else {
    const int64_t at = reserve_piece(h, count, false);
    if (at < 0 || !write_at(h->file, static_cast<uint64_t>(at), data, count)) return 0;
    h->run_at += count;
  }
  h->run_bytes = total;
  e->count = static_cast<uint32_t>(total / size);
  return count;
}

// Mode 5: the next piece of the data at offset number index of a LONG offsets tag.
int64_t write_offset_bytes(TiffHandle* h, TiffDirectory* dir, uint16_t tag, int64_t index, const void* data,
                           uint32_t count) {
  TiffEntry* e = find(dir, tag);
  if (!e) {
    raster_message("tag not found\n");
    return 0;
  }
  if (e->type != kTiffLong || index < 0 || index >= e->count) {
    raster_message("incorrect tag type or select is out of range");
    return 0;
  }
  if (count > 0 && !data) return 0;
  const bool first = !continues(h, dir, tag, static_cast<uint32_t>(index), 5);
  remember(h, dir, tag, static_cast<uint32_t>(index), 5);
  const int64_t at = reserve_piece(h, count, first);
  if (at < 0) return 0;
  if (first) {
    const uint32_t offset = static_cast<uint32_t>(at);
    if (e->count == 1)
      e->value = offset;
    else if (!write_at(h->file, e->value + 4ull * static_cast<uint64_t>(index), &offset, 4))
      return 0;
    h->run_at = static_cast<uint64_t>(at);
  }
  if (!write_at(h->file, static_cast<uint64_t>(at), data, count)) return 0;
  h->run_at += count;
  return count;
}

}  // namespace

int64_t tifAllocSpace(TiffHandle* h, uint32_t bytes) {
  if (!valid(h)) return -1;
  const uint64_t before = h->next_free;
  if (before + bytes > std::numeric_limits<uint32_t>::max()) return -1;
  h->next_free = static_cast<uint32_t>(before + bytes);
  return static_cast<int64_t>(before);
}

TiffDirectory* tifNewIFD(TiffHandle* h, uint16_t capacity) {
  if (!valid(h)) {
    raster_message("magic number wrong \n");
    return nullptr;
  }
  if (!h->writing) return nullptr;
  int32_t slot = 0;
  while (slot < kTiffMaxDirectories && h->slots[slot]) ++slot;
  if (slot == kTiffMaxDirectories) return nullptr;
  auto* dir = new (std::nothrow) TiffDirectory;
  if (!dir) return nullptr;
  try {
    fault_alloc();
    dir->entries.resize(capacity);
  } catch (const std::bad_alloc&) {
    delete dir;
    return nullptr;
  }
  const int64_t at = tifAllocSpace(h, 12u * capacity + 12u);
  if (at < 0) {
    delete dir;
    return nullptr;
  }
  dir->offset = static_cast<uint32_t>(at);
  dir->capacity = capacity;
  dir->count = 0;
  h->slots[slot] = dir;
  h->dirty = 1;
  return dir;
}

int32_t tifAddTag(TiffHandle* h, TiffDirectory* dir, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  if (!valid(h)) {
    raster_message("bad magic number\n");
    return 0;
  }
  if (!h->writing || slot_of(h, dir) < 0 || tifTypeSize(type) == 0) return 0;
  TiffEntry* e = find(dir, tag);
  if (!e) {
    if (dir->count >= dir->capacity) {
      raster_message("no more room for new tags\n");
      return 0;
    }
    e = &dir->entries[dir->count++];
    e->tag = tag;
    e->type = type;
  }
  e->count = count;
  e->value = value;
  return 1;
}

int64_t tifWriteTag(TiffHandle* h, TiffDirectory* dir, uint16_t tag, uint16_t type, int64_t index,
                    const void* data, uint32_t count, int32_t mode) {
  if (!writable(h, dir)) return 0;
  switch (mode) {
    case 0: {
      if (!data) return 0;
      uint32_t value;
      std::memcpy(&value, data, 4);
      remember(h, dir, tag, static_cast<uint32_t>(index), 0);
      return tifAddTag(h, dir, tag, type, count, value) ? count : 0;
    }
    case 2:
      if (index == -1) return write_values(h, dir, tag, type, data, count);
      return write_one_value(h, dir, tag, index, data);
    case 3:
      return write_bytes(h, dir, tag, type, index, data, count);
    case 5:
      return write_offset_bytes(h, dir, tag, index, data, count);
    default:
      return 0;
  }
}

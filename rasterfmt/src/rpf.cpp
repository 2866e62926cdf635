// RPF sections of CADRG and CIB frames. The header record lies in the file header's
// user-defined data, the image record in the first image subheader's, read front to back; the
// compression, mask and display sections lie at the file locations of their components. Every
// count and size is checked against the bytes that hold it before it is used.
#include "rasterfmt/rpf.h"

#include <cstring>

#include "nitf_internal.h"

namespace {

// Big-endian fields of a byte range; after the first short read every read gives 0.
class Bytes {
 public:
  // Keeps a pointer and no copy, so the bytes must outlive the reader.
  Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  // The failure sticks, so a caller can read a run of fields and test once at the end.
  bool ok() const { return ok_; }
  size_t remaining() const { return ok_ ? n_ - at_ : 0; }
  const uint8_t* take(size_t n) {
    // at_ does not pass n_, so the subtraction cannot wrap, whereas at_ + n could.
    if (!ok_ || n > n_ - at_) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* q = p_ + at_;
    at_ += n;
    return q;
  }
  uint8_t u8() {
    const uint8_t* q = take(1);
    return q ? *q : 0;
  }
  uint16_t u16() {
    const uint8_t* q = take(2);
    return q ? nitfimpl::be16(q) : 0;
  }
  uint32_t u32() {
    const uint8_t* q = take(4);
    return q ? nitfimpl::be32(q) : 0;
  }
  double f64() {
    const uint8_t* q = take(8);
    return q ? nitfimpl::be_double(q) : 0;
  }
  void text(char* out, size_t n) {
    const uint8_t* q = take(n);
    if (q) std::memcpy(out, q, n);
    // out needs room for n + 1 characters; after a short read it holds an empty string.
    out[q ? n : 0] = '\0';
  }
  // Passes over count x size bytes (a 64-bit product).
  void skip(uint64_t count, uint64_t size) {
    // The division bounds the count before the product is formed, so the product below cannot
    // overflow and fits size_t.
    if (size != 0 && count > remaining() / size) {
      ok_ = false;
      return;
    }
    take(static_cast<size_t>(count * size));
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
  bool ok_ = true;
};

// ---- Records reset and released ------------------------------------------------------------

void rpf_clear_header(RpfHeader* h) { *h = RpfHeader{}; }
void rpf_clear_location(RpfLocation* l) { *l = RpfLocation{}; }
void rpf_clear_coverage(RpfCoverage* c) { *c = RpfCoverage{}; }
void rpf_clear_compression(RpfCompression* c) { *c = RpfCompression{}; }
void rpf_clear_colour(RpfColour* c) { *c = RpfColour{}; }

// The image description before it is read: for a CIB frame the values every CIB frame has
// (which also replace the first eight values that the frame gives), else all 0.
void rpf_clear_image_description(RpfImageDescription* d, int32_t kind) {
  *d = RpfImageDescription{};
  if (kind != kRpfCib) return;
  d->spectral_groups = 1;
  d->subframe_tables = 36;
  d->band_tables = 1;
  d->band_lines = 1;
  d->subframes_ew = d->subframes_ns = kRpfSubframes;
  d->columns = d->rows = kRpfSubframeSide;
}

// Each releases the tables its record owns (the image description owns none).
void rpf_free_location(RpfLocation* l) { *l = RpfLocation{}; }
void rpf_free_compression(RpfCompression* c) { *c = RpfCompression{}; }
void rpf_free_colour(RpfColour* c) { *c = RpfColour{}; }
void rpf_free_image_description(RpfImageDescription* d) { *d = RpfImageDescription{}; }
void rpf_free_mask(RpfMask* m) { *m = RpfMask{}; }

bool rpf_read_header(const NitfFile* file, RpfHeader* h) {
  // Six bytes of tag and five of length, then the record: 1 + 2 + 12 + 1 + 15 + 8 + 1 + 2 + 2 + 4
  // = 48 bytes.
  if (file->udhd.size() < 11 + 48) return false;
  Bytes b(file->udhd.data(), file->udhd.size());
  b.text(h->tag, 6);
  char length[6];
  b.text(length, 5);
  if (std::strcmp(h->tag, "RPFHDR") != 0 || std::strcmp(length, "00048") != 0) return false;
  h->length = 48;
  h->byte_order = b.u8();
  // A byte order other than 0 is refused because Bytes reads big-endian fields alone.
  if (h->byte_order != 0) return false;
  h->section_length = b.u16();
  b.text(h->file_name, 12);
  h->update = static_cast<char>(b.u8());
  b.text(h->standard, 15);
  b.text(h->standard_date, 8);
  h->classification = static_cast<char>(b.u8());
  b.text(h->country, 2);
  b.text(h->release, 2);
  h->location_section = b.u32();
  h->present = b.ok();
  return h->present;
}

bool listed(const RpfLocation& l, uint16_t id) {
  for (const RpfLocationRecord& r : l.records)
    if (r.id == id) return true;
  return false;
}

// Reads the location list, then coverage, colour and image description, each starting where the
// one before ended. The offsets found on the way are stored but not followed, so tables that are
// not kept must still be passed over. The frame's kind and file_size must be set before the call.
bool rpf_read_image_sections(const NitfImageSubheader& sub, RpfFrame* f) {
  Bytes b(sub.udid.data(), sub.udid.size());
  char tag[7];
  b.text(tag, 6);
  b.take(5);  // length
  if (!b.ok() || std::strcmp(tag, "RPFIMG") != 0) return false;
  RpfLocation& l = f->location;
  l.section_length = b.u16();
  l.table_offset = b.u32();
  l.count = b.u16();
  l.record_length = b.u16();
  l.aggregate_length = b.u32();
  // A location record takes 2 + 4 + 4 = 10 bytes, so a count that the remaining bytes cannot hold
  // is refused before the loop.
  if (!b.ok() || l.count > b.remaining() / 10) return false;
  uint64_t sum = 0;
  for (uint16_t i = 0; i < l.count; ++i) {
    RpfLocationRecord r;
    r.id = b.u16();
    r.length = b.u32();
    r.location = b.u32();
    sum += r.length;
    // The sum is formed in 64 bits, so a location near the 32-bit limit cannot wrap round to a
    // small one. Later readers rely on these locations lying in the file.
    if (static_cast<int64_t>(r.location) + r.length > f->file_size) return false;
    l.records.push_back(r);
  }
  if (sum != l.aggregate_length) return false;
  // Coverage is optional. When it is listed, its twelve doubles, 96 bytes, stand before the colour
  // section and have to be read to reach it.
  if (listed(l, kRpfCoverage)) {
    RpfCoverage& c = f->coverage;
    for (double* d : {&c.nw_lat, &c.nw_lon, &c.sw_lat, &c.sw_lon, &c.ne_lat, &c.ne_lon, &c.se_lat, &c.se_lon,
                      &c.ns_resolution, &c.ew_resolution, &c.lat_interval, &c.lon_interval})
      *d = b.f64();
    c.present = b.ok();
  }
  RpfColour& c = f->colour;
  c.offset_count = b.u8();
  c.converter_count = b.u8();
  b.text(c.external_name, 12);
  c.colourmap_offset = b.u32();
  c.offset_record_length = b.u16();
  // Stops at the first short read, so a count larger than the data adds at most one incomplete
  // record, and the checks further on then refuse the frame.
  for (int i = 0; i < c.offset_count && b.ok(); ++i) {
    RpfColourRecord r;
    r.id = b.u16();
    r.records = b.u32();
    r.element_length = b.u8();
    r.histogram_length = b.u16();
    r.table_offset = b.u32();
    r.histogram_offset = b.u32();
    c.records.push_back(r);
  }
  for (const RpfColourRecord& r : c.records) {
    // Tables follow all the records, in the same order, so tables[i] belongs to records[i]. 216
    // records of 4 bytes take 864; the size is tested against the remaining bytes before the copy.
    const uint64_t n = static_cast<uint64_t>(r.records) * r.element_length;
    if (!b.ok() || n > b.remaining()) return false;
    const uint8_t* q = b.take(static_cast<size_t>(n));
    c.tables.emplace_back(q, q + n);
  }
  // Histograms are not kept, but the converter fields begin after them.
  for (const RpfColourRecord& r : c.records) b.skip(r.records, r.histogram_length);
  c.converter_offset = b.u32();
  c.converter_offset_record_length = b.u16();
  c.converter_record_length = b.u16();
  for (int i = 0; i < c.converter_count && b.ok(); ++i) {
    RpfConverterRecord r;
    r.id = b.u16();
    r.records = b.u32();
    r.table_offset = b.u32();
    r.source_offset = b.u32();
    r.target_offset = b.u32();
    c.converters.push_back(r);
  }
  // Converter tables are passed over at 4 bytes a record to reach the image description.
  for (const RpfConverterRecord& r : c.converters) b.skip(r.records, 4);
  RpfImageDescription& d = f->image;
  d.spectral_groups = b.u16();
  d.subframe_tables = b.u16();
  d.band_tables = b.u16();
  d.band_lines = b.u16();
  d.subframes_ew = b.u16();
  d.subframes_ns = b.u16();
  d.columns = b.u32();
  d.rows = b.u32();
  d.subframe_mask_offset = b.u32();
  d.transparency_mask_offset = b.u32();
  // Catches a short read or failed skip anywhere since the colour tables, as the failure sticks.
  if (!b.ok()) return false;
  if (f->kind == kRpfCib) {
    // The two mask offsets are kept aside because the clear below resets the whole description.
    const uint32_t mask = d.subframe_mask_offset, transparency = d.transparency_mask_offset;
    rpf_clear_image_description(&d, kRpfCib);
    d.subframe_mask_offset = mask;
    d.transparency_mask_offset = transparency;
  }
  return true;
}

// Reads n bytes at a file location into a buffer.
bool read_component(std::FILE* f, int64_t at, size_t n, std::vector<uint8_t>* out) {
  out->resize(n);
  return at >= 0 && nitfimpl::read_at(f, at, out->data(), n);
}

bool rpf_read_compression(std::FILE* stream, RpfFrame* f) {
  // Needs the location list, so rpf_read_image_sections must have run first.
  const int64_t at = rpf_component_location(f, kRpfCompression);
  if (at < 0) return false;
  // Header and the four offset records, then the four tables after them.
  constexpr size_t kHead = 12 + 4 * 14;
  std::vector<uint8_t> head;
  // The header is 2 + 2 + 2 + 4 + 2 = 12 bytes and an offset record 2 + 4 + 2 + 2 + 4 = 14, so 68
  // bytes are read at once.
  if (!read_component(stream, at, kHead, &head)) return false;
  Bytes b(head.data(), head.size());
  RpfCompression& c = f->compression;
  c.algorithm = b.u16();
  c.lookup_count = b.u16();
  c.parameter_count = b.u16();
  c.lookup_table_offset = b.u32();
  c.lookup_record_length = b.u16();
  if (c.lookup_count != 4) return false;
  for (int i = 0; i < 4; ++i) {
    RpfLookupRecord r;
    r.id = b.u16();
    r.records = b.u32();
    r.values = b.u16();
    r.bits = b.u16();
    r.offset = b.u32();
    // Just this one shape is accepted, since the table read below has its size fixed: 4096 records
    // of 4 one-byte values are 16384 bytes a table.
    if (r.records != 4096 || r.values != 4 || r.bits != 8) return false;
    c.records.push_back(r);
  }
  std::vector<uint8_t> tables;
  if (!read_component(stream, at + static_cast<int64_t>(kHead), 4 * 4096 * 4, &tables)) return false;
  // The tables lie end to end after the offset records: table 2 takes bytes 32768 to 49151 of the
  // 65536.
  for (int i = 0; i < 4; ++i) c.tables.emplace_back(tables.begin() + i * 16384, tables.begin() + (i + 1) * 16384);
  return true;
}

bool rpf_read_mask(std::FILE* stream, RpfFrame* f) {
  RpfMask& m = f->mask;
  const int64_t at = rpf_component_location(f, kRpfMaskSubsection);
  std::vector<uint8_t> bytes;
  const size_t cells = kRpfSubframes * kRpfSubframes;
  if (at < 0 || at >= f->file_size) return false;
  // At most three 2-byte lengths, one code byte and two tables of 4 bytes a cell. Near the end of
  // the file less is read, and Bytes reports a shortage only if a field that is present runs over.
  const int64_t most = std::min<int64_t>(f->file_size - at, static_cast<int64_t>(7 + 8 * cells));
  if (!read_component(stream, at, static_cast<size_t>(most), &bytes)) return false;
  Bytes b(bytes.data(), bytes.size());
  m.subframe_record_length = b.u16();
  m.transparency_record_length = b.u16();
  const uint16_t code_length = b.u16();
  if (!b.ok() || (code_length != 0 && code_length != 8)) return false;
  m.transparent_code_length = code_length;
  // The code length is in bits; the code byte exists only when it is 8, and without it the tables
  // start one byte earlier.
  if (code_length == 8) m.transparent_code = b.u8();
  std::vector<uint32_t> table;
  if (m.subframe_record_length != 0) {
    for (size_t i = 0; i < cells; ++i) table.push_back(b.u32());
    // The table is built apart and stored after this test, so a short one does not reach the mask.
    if (!b.ok()) return false;
    m.subframe_mask = table;
  }
  if (m.transparency_record_length != 0) {
    table.clear();
    for (size_t i = 0; i < cells; ++i) table.push_back(b.u32());
    if (b.ok()) m.transparency_mask = table;
  }
  return b.ok();
}

bool rpf_read_display(std::FILE* stream, RpfFrame* f) {
  const int64_t at = rpf_component_location(f, kRpfDisplay);
  std::vector<uint8_t> bytes;
  // Two 4-byte counts and one byte of code size make the nine bytes.
  if (at < 0 || !read_component(stream, at, 9, &bytes)) return false;
  f->display.rows = nitfimpl::be32(bytes.data());
  f->display.codes_per_row = nitfimpl::be32(bytes.data() + 4);
  f->display.code_bits = bytes[8];
  return true;
}

// The colour table must give an entry for every value the look-up tables can give.
bool colours_cover(const RpfFrame* f) {
  if (f->colour.records.empty()) return false;
  const RpfColourRecord& r = f->colour.records[0];
  // Three colour components are needed for CADRG and one grey value for CIB.
  if (r.element_length < (f->kind == kRpfCadrg ? 3 : 1)) return false;
  uint8_t top = 0;
  for (const auto& t : f->compression.tables)
    for (uint8_t v : t) top = v > top ? v : top;
  // Values count from 0, so a highest value of 215 needs at least 216 colour records. Later users
  // can then index the first colour table without a test of their own.
  return r.records > top;
}

// For a CIB frame these values were already replaced by the fixed ones, so the test decides only
// for CADRG.
bool six_by_six(const RpfImageDescription& d) {
  return d.spectral_groups == 1 && d.subframes_ew == kRpfSubframes && d.subframes_ns == kRpfSubframes &&
         d.columns == kRpfSubframeSide && d.rows == kRpfSubframeSide;
}

}  // namespace

void rpf_clear_frame(RpfFrame* frame) {
  frame->kind = 0;
  frame->file_size = 0;
  rpf_clear_header(&frame->header);
  rpf_clear_location(&frame->location);
  rpf_clear_coverage(&frame->coverage);
  rpf_clear_compression(&frame->compression);
  rpf_clear_colour(&frame->colour);
  rpf_clear_image_description(&frame->image, 0);
  frame->mask = RpfMask{};
  frame->display = RpfDisplay{};
}

void rpf_free_frame(RpfFrame* frame) {
  if (!frame) return;
  rpf_free_location(&frame->location);
  rpf_free_compression(&frame->compression);
  rpf_free_colour(&frame->colour);
  rpf_free_image_description(&frame->image);
  rpf_free_mask(&frame->mask);
  rpf_clear_frame(frame);
}

// Answers the first record with this id, or -1 when none is listed; the section readers take a
// negative answer as a missing section.
int64_t rpf_component_location(const RpfFrame* frame, uint16_t id) {
  for (const RpfLocationRecord& r : frame->location.records)
    if (r.id == id) return r.location;
  return -1;
}

// Opens the first image of a file whose user-defined header data is already in the record. The
// frame is cleared before the other arguments are checked, so after a failure it is empty rather
// than half filled.
int32_t rpf_open_frame(NitfFile* file, int32_t kind, RpfFrame* frame) {
  if (!frame) return -1;
  rpf_clear_frame(frame);
  if (!file || !file->stream || (kind != kRpfCib && kind != kRpfCadrg)) return -1;
  frame->kind = kind;
  frame->file_size = file->file_size;
  rpf_clear_image_description(&frame->image, kind);
  NitfImageSubheader sub;
  // The order matters: the image sections give the locations that the compression reader looks up,
  // and colours_cover needs both the colour records and the look-up tables.
  bool ok = rpf_read_header(file, &frame->header) && nitf_read_image_subheader(0, file, &sub) == 0 &&
            rpf_read_image_sections(sub, frame) && rpf_read_compression(file->stream, frame) &&
            colours_cover(frame) && six_by_six(frame->image);
  // The frame has copied what it needs, so the subheader is released whether the reading succeeded
  // or not.
  nitf_free_image_subheader(&sub);
  if (!ok) {
    rpf_free_frame(frame);
    return -1;
  }
  // A damaged mask or display section leaves that section out; the frame still reads.
  if (!rpf_read_mask(file->stream, frame)) {
    frame->mask.transparent_code_length = 0;
    frame->mask.subframe_mask.clear();
    frame->mask.transparency_mask.clear();
  }
  // The result is not tested: without a readable display section the frame keeps the cleared
  // values.
  rpf_read_display(file->stream, frame);
  return 0;
}

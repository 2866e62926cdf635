// NITF 2.0 headers: the file header and its length groups, segment offsets, the image and
// data-extension subheaders and the image data mask table. Every length and offset is held in
// 64 bits and must lie inside the real file; every field is read inside its header's length.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "nitf_internal.h"

namespace nitfimpl {

// Parses NITF headers through FieldReader, a cursor held inside a limit whose first failed read
// makes all later ones fail, so long runs of fields are read unchecked and tested once with ok().
// nitf_open_file must come first: the segment lengths it collects are what nitf_segment_offset
// adds up to find each subheader and its data. The mask table in turn needs the image subheader,
// which gives the compression code, block counts and bands. The public readers clear their output
// before filling it, and on refusal release what they allocated and return -1.
bool FieldReader::bytes(void* out, int64_t n) {
  if (!ok_ || n < 0 || n > limit_ - at_ || !read_at(f_, at_, out, static_cast<size_t>(n))) return ok_ = false;
  at_ += n;
  return true;
}

// The buffer needs width + 1 bytes. A failed read leaves an empty string, not the blanks that
// clearing had put there.
bool FieldReader::text(char* out, int32_t width) {
  out[0] = '\0';
  if (!bytes(out, width)) return false;
  out[width] = '\0';
  return true;
}

bool FieldReader::character(char* out) { return bytes(out, 1); }

// Reads an ASCII decimal with optional leading spaces and sign, stopping at the first other
// character: "  -12" gives -12 and an all-blank field gives 0. A failed read also gives 0, so
// callers test ok() before relying on a value.
int64_t FieldReader::number(int32_t width) {
  char t[16] = {};
  // At most 15 digits fit the zeroed buffer with its terminator, and such a value cannot overflow
  // 64 bits.
  if (width > 15 || !bytes(t, width)) return 0;
  int i = 0;
  while (i < width && t[i] == ' ') ++i;
  bool negative = false;
  if (i < width && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  int64_t v = 0;
  while (i < width && std::isdigit(static_cast<unsigned char>(t[i]))) v = v * 10 + (t[i++] - '0');
  return negative ? -v : v;
}

// Succeeds only when all n bytes arrive. pread takes its own offset and leaves the stream's
// position alone, so readers at different places do not disturb each other.
bool read_at(std::FILE* f, int64_t offset, void* out, size_t n) {
  if (!f || offset < 0) return false;
  auto* p = static_cast<char*>(out);
  const int fd = fileno(f);
  while (n > 0) {
    // One call may return fewer bytes than asked, so the loop carries on from where it stopped; 0
    // means the end of the file and fails the read.
    const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (got <= 0) return false;
    p += got;
    offset += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Gives -1 for anything but a regular file, since every length check in this code depends on a
// known size.
int64_t stream_size(std::FILE* f) {
  struct stat st;
  if (f && ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) return st.st_size;
  return -1;
}

// Compares only the first n characters, so an iid of "CIB01" matches "CIB" with n = 3.
bool same_text(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n) == 0; }

bool same_text_nocase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return false;
    // Both strings ended together before n characters, which counts as equal and keeps the loop
    // from reading past the terminators.
    if (x == 0) return true;
  }
  return true;
}

}  // namespace nitfimpl

using nitfimpl::FieldReader;

namespace {

constexpr char kNitfVersion[] = "NITF02.00";

// The array size comes from the argument's type, so this works on real arrays only, not pointers.
// The last element is kept for the terminator.
template <size_t N>
void blank(char (&field)[N]) {
  std::memset(field, ' ', N - 1);
  field[N - 1] = '\0';
}

// The two widths of the length pairs of each segment kind.
struct LengthWidths {
  // Field widths in decimal digits, as passed to FieldReader::number.
  int32_t subheader, data;
};
// Indexed like NitfFile::groups. An image pair takes 6 + 10 digits, so a group of two images fills
// 3 + 2 * 16 = 35 bytes.
constexpr LengthWidths kLengthWidths[6] = {{6, 10}, {4, 6}, {4, 3}, {4, 5}, {4, 9}, {4, 7}};

// One length group: the count and its pairs. A negative count or length refuses the file.
bool read_lengths(FieldReader& r, NitfSegmentGroup* group, LengthWidths w) {
  // Three characters give at most 999, which fits the int16_t count.
  const int64_t count = r.number(3);
  if (!r.ok() || count < 0) return false;
  group->count = static_cast<int16_t>(count);
  group->subheader_lengths.assign(static_cast<size_t>(count), 0);
  group->data_lengths.assign(static_cast<size_t>(count), 0);
  for (int64_t i = 0; i < count; ++i) {
    // Each subheader length is directly followed by its own data length, so the two must be read
    // alternately.
    group->subheader_lengths[static_cast<size_t>(i)] = r.number(w.subheader);
    group->data_lengths[static_cast<size_t>(i)] = r.number(w.data);
    if (!r.ok() || group->subheader_lengths[static_cast<size_t>(i)] < 0 ||
        group->data_lengths[static_cast<size_t>(i)] < 0)
      return false;
  }
  return true;
}

// The length groups of the six segment kinds, one reader a kind (they differ in their widths).
bool nitf_read_image_lengths(FieldReader& r, NitfFile* f) { return read_lengths(r, &f->groups[0], kLengthWidths[0]); }
bool nitf_read_symbol_lengths(FieldReader& r, NitfFile* f) { return read_lengths(r, &f->groups[1], kLengthWidths[1]); }
bool nitf_read_label_lengths(FieldReader& r, NitfFile* f) { return read_lengths(r, &f->groups[2], kLengthWidths[2]); }
bool nitf_read_text_lengths(FieldReader& r, NitfFile* f) { return read_lengths(r, &f->groups[3], kLengthWidths[3]); }
bool nitf_read_des_lengths(FieldReader& r, NitfFile* f) { return read_lengths(r, &f->groups[4], kLengthWidths[4]); }
bool nitf_read_res_lengths(FieldReader& r, NitfFile* f) { return read_lengths(r, &f->groups[5], kLengthWidths[5]); }

// A user-defined or extended data length: 0, or at least 3 (the overflow field) and inside the
// header; the bytes after the overflow field are read into `data`.
bool read_user_data(FieldReader& r, int32_t* length, int32_t* overflow, std::vector<uint8_t>* data,
                    bool overflow_apart) {
  // The length counts the 3-byte overflow field, which is why 1 and 2 are impossible. With n = 10,
  // the separate form stores the overflow number and 7 data bytes, while the joined form keeps all
  // 10 in `data`.
  const int64_t n = r.number(5);
  if (!r.ok() || n < 0 || n == 1 || n == 2) return false;
  *length = static_cast<int32_t>(n);
  if (n == 0) return true;
  if (overflow_apart) {
    *overflow = static_cast<int32_t>(r.number(3));
    data->resize(static_cast<size_t>(n - 3));
  } else {
    data->resize(static_cast<size_t>(n));
  }
  return data->empty() || r.bytes(data->data(), static_cast<int64_t>(data->size()));
}

// UDHDL, then UDHOFL and the user-defined header data.
bool nitf_read_user_header(FieldReader& r, NitfFile* f) { return read_user_data(r, &f->udhdl, &f->udhofl, &f->udhd, true); }
// XHDL, then the extended header data with their overflow field.
bool nitf_read_extended_header(FieldReader& r, NitfFile* f) { return read_user_data(r, &f->xhdl, nullptr, &f->xhd, false); }

int32_t nitf_read_file_header(NitfFile* file) {
  FieldReader r(file->stream, 0, file->file_size);
  // The version is tested before anything else because the positions of all later fields depend on
  // it.
  if (!r.text(file->fhdr, 9) || !nitfimpl::same_text(file->fhdr, kNitfVersion, 9)) return -1;
  file->clevel = static_cast<int16_t>(r.number(2));
  r.text(file->stype, 4);
  r.text(file->ostaid, 10);
  r.text(file->fdt, 14);
  r.text(file->ftitle, 80);
  r.character(&file->fsclas);
  r.text(file->fscode, 40);
  r.text(file->fsctlh, 40);
  r.text(file->fsrel, 40);
  r.text(file->fscaut, 20);
  r.text(file->fsctln, 20);
  r.text(file->fsdwng, 6);
  // This 40-byte field is present only for that downgrade value; reading or skipping it wrongly
  // would shift every field after it.
  if (nitfimpl::same_text_nocase(file->fsdwng, "999998", 6))
    r.text(file->fsdevt, 40);
  else
    file->fsdevt[0] = '\0';
  file->fscop = static_cast<int32_t>(r.number(5));
  file->fscpys = static_cast<int32_t>(r.number(5));
  r.character(&file->encryp);
  r.text(file->oname, 27);
  r.text(file->ophone, 18);
  file->fl = r.number(12);
  file->hl = r.number(6);
  // The header length must cover at least what has been read so far and must not exceed the file,
  // since it becomes the reader's new limit and the base of all segment offsets.
  if (!r.ok() || file->hl < r.at() || file->hl > file->file_size) return -1;
  // Everything after HL's own field lies inside the header length.
  r.set_limit(file->hl);
  // The groups are read in the order they stand in the header; each one starts where the previous
  // one ended.
  for (auto group : {nitf_read_image_lengths, nitf_read_symbol_lengths, nitf_read_label_lengths, nitf_read_text_lengths,
                     nitf_read_des_lengths, nitf_read_res_lengths})
    if (!group(r, file)) return -1;
  if (!nitf_read_user_header(r, file) || !nitf_read_extended_header(r, file)) return -1;
  // The segments the header announces must all lie inside the file.
  int64_t end = file->hl;
  // Adds up the segments in file order and stops at the first that runs over. With hl 400, one
  // image of 439 + 1000 bytes ends at 1839, so a file of 1800 bytes is refused.
  for (const NitfSegmentGroup& g : file->groups)
    for (int i = 0; i < g.count; ++i) {
      end += g.subheader_lengths[static_cast<size_t>(i)] + g.data_lengths[static_cast<size_t>(i)];
      if (end > file->file_size) return -1;
    }
  return 0;
}

}  // namespace

// Drops the stream pointer without closing it, so an open stream must be closed first, as
// nitf_close_file does.
void nitf_blank_file(NitfFile* file) {
  file->stream = nullptr;
  file->file_size = 0;
  blank(file->fhdr);
  file->clevel = 0;
  blank(file->stype);
  blank(file->ostaid);
  blank(file->fdt);
  blank(file->ftitle);
  file->fsclas = ' ';
  blank(file->fscode);
  blank(file->fsctlh);
  blank(file->fsrel);
  blank(file->fscaut);
  blank(file->fsctln);
  blank(file->fsdwng);
  blank(file->fsdevt);
  file->fscop = file->fscpys = 0;
  file->encryp = ' ';
  blank(file->oname);
  blank(file->ophone);
  file->fl = file->hl = 0;
  for (NitfSegmentGroup& g : file->groups) g = NitfSegmentGroup{};
  file->udhdl = file->udhofl = file->xhdl = 0;
  file->udhd.clear();
  file->udhd.shrink_to_fit();
  file->xhd.clear();
  file->xhd.shrink_to_fit();
}

// Any stream already held in *file is forgotten, so the caller closes it beforehand.
int32_t nitf_open_file(const char* path, const char* mode, NitfFile* file) {
  if (!file) return -1;
  nitf_blank_file(file);
  if (!path || !*path || !mode || !*mode) return -1;
  // Read only from a regular file; the writers open the stream as they ask.
  file->stream = std::strcmp(mode, "rb") == 0 ? raster_fopen(path, mode) : std::fopen(path, mode);
  if (!file->stream) return -1;
  // In other modes there is no header to parse: the stream is returned open with blank fields and
  // a file size of 0.
  if (std::strcmp(mode, "rb") != 0) return 0;
  file->file_size = nitfimpl::stream_size(file->stream);
  if (file->file_size < 0 || nitf_read_file_header(file) != 0) {
    nitf_close_file(file);
    return -1;
  }
  return 0;
}

// The fields are blanked even when fclose fails, so a second call finds no stream and returns 0.
int32_t nitf_close_file(NitfFile* file) {
  if (!file) return -1;
  int32_t status = 0;
  if (file->stream && std::fclose(file->stream) != 0) status = -1;
  nitf_blank_file(file);
  return status;
}

// Kinds are numbered from 1 in file order, with 0 standing for the file header itself. With hl 400
// and a first image of 439 + 1000 bytes, the second image's subheader starts at 1839.
int64_t nitf_segment_offset(int32_t kind, int32_t index, const NitfFile* file) {
  if (!file || kind < 0 || kind > 6 || index < 0) return -1;
  if (kind == 0) return 0;
  int64_t offset = file->hl;
  for (int k = 1; k <= kind; ++k) {
    const NitfSegmentGroup& g = file->groups[k - 1];
    // Earlier kinds count in full. Within the wanted kind, an index past the last segment is cut
    // to the count and gives the offset just after the group.
    const int32_t n = k < kind ? g.count : (index < g.count ? index : g.count);
    for (int32_t i = 0; i < n; ++i)
      offset += g.subheader_lengths[static_cast<size_t>(i)] + g.data_lengths[static_cast<size_t>(i)];
  }
  return offset;
}

// The data start right after the segment's own subheader: a subheader at 1839 of 439 bytes puts
// them at 2278.
int64_t nitf_image_data_offset(int32_t index, const NitfFile* file) {
  if (!file || index < 0 || index >= file->groups[0].count) return -1;
  return nitf_segment_offset(kNitfImageSegment, index, file) + file->groups[0].subheader_lengths[static_cast<size_t>(index)];
}

int64_t nitf_image_data_length(int32_t index, const NitfFile* file) {
  if (!file || index < 0 || index >= file->groups[0].count) return -1;
  return file->groups[0].data_lengths[static_cast<size_t>(index)];
}

// ---- Image subheader ------------------------------------------------------------------------

void nitf_clear_image_subheader(NitfImageSubheader* sub) {
  blank(sub->im);
  blank(sub->iid);
  blank(sub->idatim);
  blank(sub->tgtid);
  blank(sub->ititle);
  sub->isclas = ' ';
  blank(sub->iscode);
  blank(sub->isctlh);
  blank(sub->isrel);
  blank(sub->iscaut);
  blank(sub->isctln);
  blank(sub->isdwng);
  blank(sub->isdevt);
  sub->encryp = ' ';
  blank(sub->isorce);
  sub->nrows = sub->ncols = 0;
  blank(sub->pvtype);
  blank(sub->irep);
  blank(sub->icat);
  sub->abpp = 0;
  sub->pjust = ' ';
  sub->icords = ' ';
  blank(sub->igeolo);
  sub->nicom = 0;
  for (auto& c : sub->icom) blank(c);
  blank(sub->ic);
  blank(sub->comrat);
  sub->nbands = 0;
  for (NitfBandInfo& b : sub->bands) {
    blank(b.irepband);
    blank(b.isubcat);
    b.ifc = 'N';
    blank(b.imflt);
    b.nluts = 0;
    b.nelut = 0;
    // clear() empties the table but may keep its memory; nitf_free_image_subheader gives the
    // memory back.
    b.lutd.clear();
  }
  sub->isync = 0;
  sub->imode = ' ';
  sub->nbpr = sub->nbpc = sub->nppbh = sub->nppbv = 0;
  sub->nbpp = sub->idlvl = sub->ialvl = 0;
  blank(sub->iloc);
  blank(sub->imag);
  sub->udidl = sub->udofl = sub->ixshdl = sub->ixsofl = 0;
  sub->udid.clear();
  sub->ixshd.clear();
}

// Releases only the buffers. Counts such as nelut keep their old values, so
// nitf_clear_image_subheader must follow before the structure is used again.
void nitf_free_image_subheader(NitfImageSubheader* sub) {
  if (!sub) return;
  for (NitfBandInfo& b : sub->bands) {
    b.lutd.clear();
    b.lutd.shrink_to_fit();
  }
  sub->udid.clear();
  sub->udid.shrink_to_fit();
  sub->ixshd.clear();
  sub->ixshd.shrink_to_fit();
}

namespace {

// Tells whether a compression rate field follows the code. NC and NM have none, so a wrong answer
// would misplace the band count and everything after it.
bool has_comrat(const char* ic) {
  for (const char* code : {"C0", "C1", "C2", "C3", "C4", "M0", "M3", "M4"})
    if (nitfimpl::same_text_nocase(ic, code, 2)) return true;
  return false;
}

// The user-defined or extended subheader data of an image: 0 to 99999 bytes, never 1 or 2.
bool read_image_user_data(FieldReader& r, int32_t* length, int32_t* overflow, std::vector<uint8_t>* data) {
  // The 3-byte overflow field is part of the length: n = 10 leaves 7 bytes of data.
  const int64_t n = r.number(5);
  if (!r.ok() || n < 0 || n > 99999 || n == 1 || n == 2) return false;
  *length = static_cast<int32_t>(n);
  if (n == 0) return true;
  *overflow = static_cast<int32_t>(r.number(3));
  data->resize(static_cast<size_t>(n - 3));
  return data->empty() || r.bytes(data->data(), n - 3);
}

// Fields are read strictly in file order, as each position follows from the ones before it. A
// value that sizes a loop or a buffer is checked at once; the others rely on the final ok().
bool read_image_fields(FieldReader& r, NitfImageSubheader* sub) {
  r.text(sub->im, 2);
  r.text(sub->iid, 10);
  r.text(sub->idatim, 14);
  r.text(sub->tgtid, 17);
  r.text(sub->ititle, 80);
  r.character(&sub->isclas);
  r.text(sub->iscode, 40);
  r.text(sub->isctlh, 40);
  r.text(sub->isrel, 40);
  r.text(sub->iscaut, 20);
  r.text(sub->isctln, 20);
  r.text(sub->isdwng, 6);
  // When the field is absent, isdevt keeps the blanks from clearing.
  if (nitfimpl::same_text_nocase(sub->isdwng, "999998", 6)) r.text(sub->isdevt, 40);
  r.character(&sub->encryp);
  r.text(sub->isorce, 42);
  sub->nrows = static_cast<int32_t>(r.number(8));
  sub->ncols = static_cast<int32_t>(r.number(8));
  r.text(sub->pvtype, 3);
  r.text(sub->irep, 8);
  r.text(sub->icat, 8);
  sub->abpp = static_cast<int16_t>(r.number(2));
  r.character(&sub->pjust);
  r.character(&sub->icords);
  // The corner coordinates are left out for code N, so the comment count then follows immediately.
  if (sub->icords != 'N' && sub->icords != 'n') r.text(sub->igeolo, 60);
  sub->nicom = static_cast<int16_t>(r.number(1));
  // Bounds the loop over the fixed icom array; the same is done for the bands and their tables
  // below.
  if (!r.ok() || sub->nicom < 0 || sub->nicom > kNitfMaxComments) return false;
  for (int i = 0; i < sub->nicom; ++i) r.text(sub->icom[i], 80);
  r.text(sub->ic, 2);
  if (has_comrat(sub->ic)) r.text(sub->comrat, 4);
  sub->nbands = static_cast<int16_t>(r.number(1));
  if (!r.ok() || sub->nbands < 1 || sub->nbands > kNitfMaxBands) return false;
  for (int b = 0; b < sub->nbands; ++b) {
    NitfBandInfo& band = sub->bands[b];
    r.text(band.irepband, 2);
    r.text(band.isubcat, 6);
    r.character(&band.ifc);
    r.text(band.imflt, 3);
    band.nluts = static_cast<int16_t>(r.number(1));
    if (!r.ok() || band.nluts < 0 || band.nluts > kNitfMaxLuts) return false;
    if (band.nluts > 0) {
      const int64_t nelut = r.number(5);
      if (!r.ok() || nelut < 1 || nelut > kNitfMaxLutEntries) return false;
      band.nelut = static_cast<int32_t>(nelut);
      // The tables of a band are stored together, so 3 tables of 256 entries take 768 bytes. The
      // total is held against what is left of the subheader before memory is taken for it.
      const int64_t n = static_cast<int64_t>(band.nluts) * nelut;
      if (n > r.remaining()) return false;
      band.lutd.resize(static_cast<size_t>(n));
      if (!r.bytes(band.lutd.data(), n)) return false;
    }
  }
  sub->isync = static_cast<int16_t>(r.number(1));
  r.character(&sub->imode);
  sub->nbpr = static_cast<int32_t>(r.number(4));
  sub->nbpc = static_cast<int32_t>(r.number(4));
  sub->nppbh = static_cast<int32_t>(r.number(4));
  sub->nppbv = static_cast<int32_t>(r.number(4));
  sub->nbpp = static_cast<int16_t>(r.number(2));
  sub->idlvl = static_cast<int16_t>(r.number(3));
  sub->ialvl = static_cast<int16_t>(r.number(3));
  r.text(sub->iloc, 10);
  r.text(sub->imag, 4);
  if (!read_image_user_data(r, &sub->udidl, &sub->udofl, &sub->udid)) return false;
  if (!read_image_user_data(r, &sub->ixshdl, &sub->ixsofl, &sub->ixshd)) return false;
  return r.ok();
}

}  // namespace

// Needs a file opened for reading, whose lengths place the subheader. On success the caller frees
// the buffers with nitf_free_image_subheader.
int32_t nitf_read_image_subheader(int32_t index, NitfFile* file, NitfImageSubheader* sub) {
  if (!sub) return -1;
  nitf_clear_image_subheader(sub);
  if (!file || !file->stream || index < 0 || index >= file->groups[0].count) return -1;
  const int64_t at = nitf_segment_offset(kNitfImageSegment, index, file);
  // The limit is the end of this subheader, so a bad count cannot lead the reader into the image
  // data.
  FieldReader r(file->stream, at, at + file->groups[0].subheader_lengths[static_cast<size_t>(index)]);
  if (!read_image_fields(r, sub)) {
    nitf_free_image_subheader(sub);
    nitf_clear_image_subheader(sub);
    return -1;
  }
  return 0;
}

// ---- DES subheader --------------------------------------------------------------------------

void nitf_clear_des_subheader(NitfDesSubheader* des) {
  blank(des->de);
  blank(des->destag);
  des->desver = 0;
  des->desclas = ' ';
  blank(des->descode);
  blank(des->desctlh);
  blank(des->desrel);
  blank(des->descaut);
  blank(des->desctln);
  blank(des->desdwng);
  blank(des->desdevt);
  blank(des->desoflw);
  des->desitem = 0;
  des->desshl = 0;
  des->desshf.clear();
  des->data.clear();
}

void nitf_free_des_subheader(NitfDesSubheader* des) {
  if (!des) return;
  des->desshf.clear();
  des->desshf.shrink_to_fit();
  des->data.clear();
  des->data.shrink_to_fit();
}

// On success the caller owns the buffers and releases them with nitf_free_des_subheader.
int32_t nitf_read_des_subheader(int32_t index, NitfFile* file, NitfDesSubheader* des) {
  if (!des) return -1;
  nitf_clear_des_subheader(des);
  // Segment kinds count from 1 but the groups from 0, hence the minus one.
  const NitfSegmentGroup* g = file ? &file->groups[kNitfDesSegment - 1] : nullptr;
  if (!g || !file->stream || index < 0 || index >= g->count) return -1;
  const int64_t at = nitf_segment_offset(kNitfDesSegment, index, file);
  const int64_t subheader = g->subheader_lengths[static_cast<size_t>(index)];
  FieldReader r(file->stream, at, at + subheader);
  r.text(des->de, 2);
  r.text(des->destag, 25);
  des->desver = static_cast<int32_t>(r.number(2));
  r.character(&des->desclas);
  r.text(des->descode, 40);
  r.text(des->desctlh, 40);
  r.text(des->desrel, 40);
  r.text(des->descaut, 20);
  r.text(des->desctln, 20);
  r.text(des->desdwng, 6);
  if (nitfimpl::same_text_nocase(des->desdwng, "999998", 6)) r.text(des->desdevt, 40);
  r.text(des->desoflw, 6);
  des->desitem = static_cast<int32_t>(r.number(3));
  des->desshl = static_cast<int32_t>(r.number(4));
  // desshl sizes the buffer below, so the fields must be known to have been read before it is
  // used.
  if (!r.ok()) {
    nitf_free_des_subheader(des);
    return -1;
  }
  if (des->desshl <= 0) return 0;
  des->desshf.resize(static_cast<size_t>(des->desshl));
  // The data follow the subheader; its length was checked against the file at open.
  const int64_t length = g->data_lengths[static_cast<size_t>(index)];
  bool ok = r.bytes(des->desshf.data(), des->desshl);
  if (ok && length > 0) {
    des->data.resize(static_cast<size_t>(length));
    // The data lie beyond the limit of `r`, which ends with the subheader, so they are read
    // directly from the file.
    ok = nitfimpl::read_at(file->stream, at + subheader, des->data.data(), des->data.size());
  }
  if (!ok) {
    nitf_free_des_subheader(des);
    nitf_clear_des_subheader(des);
    return -1;
  }
  return 0;
}

// ---- Mask table -------------------------------------------------------------------------------

int32_t nitf_is_masked(const NitfImageSubheader* sub) {
  if (!sub) return 0;
  // The M codes and NM are the ones whose image data begin with a mask table.
  for (const char* code : {"NM", "M0", "M3", "M4"})
    if (nitfimpl::same_text_nocase(sub->ic, code, 2)) return 1;
  return 0;
}

void nitf_clear_mask_table(NitfMaskTable* mask) { *mask = NitfMaskTable{}; }

void nitf_free_mask_table(const NitfImageSubheader*, NitfMaskTable* mask) {
  if (mask) nitf_clear_mask_table(mask);
}

namespace {

// One array of per-block offsets for each band table.
bool read_offsets(FieldReader& r, int64_t tables, int64_t blocks, std::vector<std::vector<uint32_t>>* out) {
  // Checked before allocating, because the block counts come from the file. For 4 by 3 blocks and
  // 3 tables this is 3 * 12 * 4 = 144 bytes.
  if (tables * blocks * 4 > r.remaining()) return false;
  std::vector<uint8_t> raw(static_cast<size_t>(blocks * 4));
  out->assign(static_cast<size_t>(tables), {});
  for (auto& table : *out) {
    if (!r.bytes(raw.data(), blocks * 4)) return false;
    table.resize(static_cast<size_t>(blocks));
    // The offsets are stored big-endian, four bytes each; `raw` is reused for each table.
    for (int64_t i = 0; i < blocks; ++i) table[static_cast<size_t>(i)] = nitfimpl::be32(&raw[static_cast<size_t>(4 * i)]);
  }
  return true;
}

}  // namespace

// An image without a mask succeeds with an empty table, so callers need not test for one first.
// The subheader must already be read, as its code, block counts and interleaving decide what is
// parsed.
int32_t nitf_read_mask_table(int32_t index, NitfFile* file, const NitfImageSubheader* sub, NitfMaskTable* mask) {
  if (!mask) return -1;
  nitf_clear_mask_table(mask);
  if (!file || !file->stream || !sub || index < 0 || index >= file->groups[0].count) return -1;
  if (!nitf_is_masked(sub)) return 0;
  if (sub->nbpr < 1 || sub->nbpc < 1 || sub->nbands < 1) return -1;
  const int64_t at = nitf_image_data_offset(index, file);
  const int64_t length = nitf_image_data_length(index, file);
  FieldReader r(file->stream, at, at + length);
  // The fixed part: a 4-byte offset to the blocks, then three 2-byte lengths for the block
  // records, the pad records and the pad pixel code.
  uint8_t head[10];
  if (!r.bytes(head, 10)) return -1;
  mask->imdatoff = nitfimpl::be32(head);
  mask->bmrlnth = nitfimpl::be16(head + 4);
  mask->tmrlnth = nitfimpl::be16(head + 6);
  mask->tpxcdlnth = nitfimpl::be16(head + 8);
  // A record length is either 0, meaning that array is absent, or 4, the only size read_offsets
  // handles. The block offset must also stay within the segment's data.
  bool ok = (mask->bmrlnth == 0 || mask->bmrlnth == 4) && (mask->tmrlnth == 0 || mask->tmrlnth == 4) &&
            mask->tpxcdlnth <= 16 && mask->imdatoff <= length;
  if (ok && mask->tpxcdlnth != 0) {
    // The pad code's length is in bits and is rounded up to whole bytes: 12 bits take (12 + 7) / 8
    // = 2 bytes.
    mask->tpxcd.resize((mask->tpxcdlnth + 7u) / 8u);
    ok = r.bytes(mask->tpxcd.data(), static_cast<int64_t>(mask->tpxcd.size()));
  }
  // A table for each band, except for images interleaved by pixel, whose blocks hold every
  // band: one table for all.
  const int64_t tables = sub->imode == 'P' ? 1 : sub->nbands;
  const int64_t blocks = static_cast<int64_t>(sub->nbpr) * sub->nbpc;
  // The block offsets come first and the pad offsets right behind them, so the order of these two
  // reads matters.
  if (ok && mask->bmrlnth != 0) ok = read_offsets(r, tables, blocks, &mask->block_offsets);
  if (ok && mask->tmrlnth != 0) ok = read_offsets(r, tables, blocks, &mask->pad_offsets);
  // The blocks begin after the table.
  ok = ok && r.at() - at <= static_cast<int64_t>(mask->imdatoff);
  if (!ok) {
    nitf_clear_mask_table(mask);
    return -1;
  }
  return 0;
}

// ---- Image layout -------------------------------------------------------------------------------

int32_t nitf_check_layout(const NitfImageSubheader* sub) {
  if (!sub || sub->nrows < 1 || sub->ncols < 1 || sub->nppbh < 1 || sub->nppbv < 1 || sub->nbpr < 1 ||
      sub->nbpc < 1)
    return -1;
  // Rounds up, so a partly filled last block counts: 1000 columns in blocks of 256 give 1255 / 256
  // = 4. The sum is made in 64 bits.
  const int64_t across = (static_cast<int64_t>(sub->ncols) + sub->nppbh - 1) / sub->nppbh;
  const int64_t down = (static_cast<int64_t>(sub->nrows) + sub->nppbv - 1) / sub->nppbv;
  // The counts must match exactly; too many blocks are refused just as too few are.
  if (across != sub->nbpr || down != sub->nbpc) return -1;
  // Samples take at most 16 bits, and the significant bits cannot exceed the stored ones, which
  // nitf_read_rows relies on when it shifts.
  if (sub->nbpp < 1 || sub->nbpp > 16 || sub->abpp < 0 || sub->abpp > sub->nbpp) return -1;
  if (sub->nbands < 1 || sub->nbands > kNitfMaxBands) return -1;
  return 0;
}

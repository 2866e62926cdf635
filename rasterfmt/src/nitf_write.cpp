// NITF 2.0 header writers: the file header with its length groups and the image subheader,
// every field written at exactly its width or not at all. The optional fields are written on
// the same conditions on which the reader reads them, so that what is written reads back.
#include <sys/types.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "nitf_internal.h"

namespace {

// Writes one field; false unless the format gives exactly `width` characters.
bool put(std::FILE* f, int width, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool put(std::FILE* f, int width, const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf answers the length the whole text needs, so a value too large for its field, such as
  // 100 under "%02d" (3 characters against a width of 2), is refused before a byte goes out.
  // Writing it would shift the fields that follow.
  return n == width && std::fwrite(text, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
}

// The vector must hold exactly n bytes, so a length field already written cannot disagree with the
// data after it. With n at 0 an empty vector passes without a call to fwrite.
bool put_bytes(std::FILE* f, const std::vector<uint8_t>& bytes, size_t n) {
  return bytes.size() == n && (n == 0 || std::fwrite(bytes.data(), 1, n, f) == n);
}

// A text field of the record (blank-padded on the left to the width by the format).
bool put_text(std::FILE* f, int width, const char* text) {
  char format[16];
  // Builds the format from the width: 4 gives "%4s", under which "AB" becomes two blanks and AB.
  std::snprintf(format, sizeof format, "%%%ds", width);
  char out[128];
  const int n = std::snprintf(out, sizeof out, format, text);
  // The width in the format is a minimum, so a longer text is not cut: its length exceeds the
  // width and the field is refused.
  return n == width && std::fwrite(out, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
}

bool put_char(std::FILE* f, char c) { return std::fputc(static_cast<unsigned char>(c), f) != EOF; }

// Positions count from the start of the file; a negative offset is refused before fseeko sees it.
bool seek(std::FILE* f, int64_t offset) { return offset >= 0 && fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0; }

// Subheader length, then data length, indexed by the kind that the six group writers below pass.
// The order of the rows must stay that of NitfFile's groups.
constexpr const char* kPairFormats[6] = {"%06" PRId64 "%010" PRId64, "%04" PRId64 "%06" PRId64,
                                         "%04" PRId64 "%03" PRId64,  "%04" PRId64 "%05" PRId64,
                                         "%04" PRId64 "%09" PRId64,  "%04" PRId64 "%07" PRId64};
// Total characters of the pair in the same row of kPairFormats: 6 + 10 = 16, 4 + 6 = 10, 4 + 3 = 7
// and so on. A change to one table needs the same change in the other.
constexpr int kPairWidths[6] = {16, 10, 7, 9, 13, 11};

bool put_lengths(std::FILE* f, const NitfSegmentGroup& g, int kind) {
  // Both vectors must reach count before the loop indexes them. A count of 0 writes "000" and no
  // pairs; 1000 needs four characters and put refuses it.
  if (g.count < 0 || g.subheader_lengths.size() < static_cast<size_t>(g.count) ||
      g.data_lengths.size() < static_cast<size_t>(g.count) || !put(f, 3, "%03d", g.count))
    return false;
  for (int i = 0; i < g.count; ++i) {
    const int64_t a = g.subheader_lengths[static_cast<size_t>(i)], b = g.data_lengths[static_cast<size_t>(i)];
    // A minus sign could still fit the width: -1 under "%04" prints "-001", four characters, which
    // the length test below would accept.
    if (a < 0 || b < 0) return false;
    char text[40];
    const int n = std::snprintf(text, sizeof text, kPairFormats[kind], a, b);
    // Each half prints at least its own digits, so the total matches only when both halves fit.
    // For an image, 439 and 1048576 give "0004390001048576", 16 characters.
    if (n != kPairWidths[kind] || std::fwrite(text, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n))
      return false;
  }
  return true;
}

// The length groups of the six segment kinds, one writer a kind.
bool nitf_write_image_lengths(std::FILE* f, const NitfFile& n) { return put_lengths(f, n.groups[0], 0); }
bool nitf_write_symbol_lengths(std::FILE* f, const NitfFile& n) { return put_lengths(f, n.groups[1], 1); }
bool nitf_write_label_lengths(std::FILE* f, const NitfFile& n) { return put_lengths(f, n.groups[2], 2); }
bool nitf_write_text_lengths(std::FILE* f, const NitfFile& n) { return put_lengths(f, n.groups[3], 3); }
bool nitf_write_des_lengths(std::FILE* f, const NitfFile& n) { return put_lengths(f, n.groups[4], 4); }
bool nitf_write_res_lengths(std::FILE* f, const NitfFile& n) { return put_lengths(f, n.groups[5], 5); }

bool has_comrat(const char* ic) {
  // A match makes the image subheader writer put comrat straight after ic. The list therefore
  // decides the position of the band fields that follow.
  for (const char* code : {"C0", "C1", "C2", "C3", "C4", "M0", "M3", "M4"})
    if (nitfimpl::same_text_nocase(ic, code, 2)) return true;
  return false;
}

// A user-defined or extended data length with its overflow field and bytes.
bool put_user_data(std::FILE* f, int32_t length, int32_t overflow, const std::vector<uint8_t>& bytes) {
  // The length counts the three overflow digits as well as the data, so 1 and 2 cannot occur. A
  // length of 10 writes "00010", three overflow digits and 7 bytes, and the vector must hold
  // exactly those 7.
  if (length < 0 || length == 1 || length == 2 || !put(f, 5, "%05d", length)) return false;
  // With length 0 the five zeros are the whole field; overflow and bytes are not looked at.
  if (length == 0) return true;
  return put(f, 3, "%03d", overflow) && put_bytes(f, bytes, static_cast<size_t>(length - 3));
}

// UDHDL, then UDHOFL and the user-defined header data.
bool nitf_write_user_header(std::FILE* f, const NitfFile& n) { return put_user_data(f, n.udhdl, n.udhofl, n.udhd); }

// XHDL and the extended header data, which carry their overflow field among their bytes.
bool nitf_write_extended_header(std::FILE* f, const NitfFile& n) {
  // Nothing is subtracted from the length here, unlike in put_user_data: xhd must hold exactly
  // xhdl bytes, and must be empty when xhdl is 0.
  return n.xhdl >= 0 && n.xhdl != 1 && n.xhdl != 2 && put(f, 5, "%05d", n.xhdl) &&
         put_bytes(f, n.xhd, static_cast<size_t>(n.xhdl));
}

}  // namespace

// Writes the header from offset 0 with the lengths, counts and user data as they stand in the
// record; fl and hl are not worked out here, so the caller sets them first. Returns 0, or -1 at
// the first refused field, and what was written before that stays in the stream.
int32_t nitf_write_file_header(NitfFile* file) {
  if (!file || !file->stream || file->fl < 0 || file->hl < 0 || !seek(file->stream, 0)) return -1;
  std::FILE* f = file->stream;
  // Fields have no separators, so a field's place is the sum of the widths before it. The && chain
  // keeps that order and stops at the first failure.
  bool ok = put_text(f, 9, file->fhdr) && put(f, 2, "%02d", file->clevel) && put_text(f, 4, file->stype) &&
            put_text(f, 10, file->ostaid) && put_text(f, 14, file->fdt) && put_text(f, 80, file->ftitle) &&
            put_char(f, file->fsclas) && put_text(f, 40, file->fscode) && put_text(f, 40, file->fsctlh) &&
            put_text(f, 40, file->fsrel) && put_text(f, 20, file->fscaut) && put_text(f, 20, file->fsctln) &&
            put_text(f, 6, file->fsdwng);
  // Only this downgrade value brings the 40-character event field; with another value the next
  // field follows at once.
  if (ok && nitfimpl::same_text_nocase(file->fsdwng, "999998", 6)) ok = put_text(f, 40, file->fsdevt);
  ok = ok && put(f, 5, "%05d", file->fscop) && put(f, 5, "%05d", file->fscpys) && put_char(f, file->encryp) &&
       put_text(f, 27, file->oname) && put_text(f, 18, file->ophone) && put(f, 12, "%012" PRId64, file->fl) &&
       put(f, 6, "%06" PRId64, file->hl);
  // The six groups follow one another in file order. After a failure the remaining writers are not
  // called.
  for (auto group : {nitf_write_image_lengths, nitf_write_symbol_lengths, nitf_write_label_lengths,
                     nitf_write_text_lengths, nitf_write_des_lengths, nitf_write_res_lengths})
    ok = ok && group(f, *file);
  ok = ok && nitf_write_user_header(f, *file) && nitf_write_extended_header(f, *file);
  return ok ? 0 : -1;
}

// Writes one subheader in place. It changes neither the group lengths nor the counts in the file
// record, so those must already describe this segment. Returns 0, or -1 with the earlier fields
// left written.
int32_t nitf_write_image_subheader(int32_t index, NitfFile* file, const NitfImageSubheader* sub) {
  if (!file || !file->stream || !sub || index < 0 || index >= file->groups[0].count) return -1;
  std::FILE* f = file->stream;
  if (!seek(f, nitf_segment_offset(kNitfImageSegment, index, file))) return -1;
  bool ok = put_text(f, 2, sub->im) && put_text(f, 10, sub->iid) && put_text(f, 14, sub->idatim) &&
            put_text(f, 17, sub->tgtid) && put_text(f, 80, sub->ititle) && put_char(f, sub->isclas) &&
            put_text(f, 40, sub->iscode) && put_text(f, 40, sub->isctlh) && put_text(f, 40, sub->isrel) &&
            put_text(f, 20, sub->iscaut) && put_text(f, 20, sub->isctln) && put_text(f, 6, sub->isdwng);
  if (ok && nitfimpl::same_text_nocase(sub->isdwng, "999998", 6)) ok = put_text(f, 40, sub->isdevt);
  ok = ok && put_char(f, sub->encryp) && put_text(f, 42, sub->isorce) && put(f, 8, "%08d", sub->nrows) &&
       put(f, 8, "%08d", sub->ncols) && put_text(f, 3, sub->pvtype) && put_text(f, 8, sub->irep) &&
       put_text(f, 8, sub->icat) && put(f, 2, "%02d", sub->abpp) && put_char(f, sub->pjust) &&
       put_char(f, sub->icords);
  // An icords of N, in either case, means no corner coordinates, and the 60 characters of igeolo
  // are then absent rather than blank.
  if (ok && sub->icords != 'N' && sub->icords != 'n') ok = put_text(f, 60, sub->igeolo);
  // The bound is tested before the loop indexes icom, and the count has to fit one digit.
  ok = ok && sub->nicom >= 0 && sub->nicom <= kNitfMaxComments && put(f, 1, "%01d", sub->nicom);
  for (int i = 0; ok && i < sub->nicom; ++i) ok = put_text(f, 80, sub->icom[i]);
  ok = ok && put_text(f, 2, sub->ic);
  if (ok && has_comrat(sub->ic)) ok = put_text(f, 4, sub->comrat);
  // As with the comments, the count is held to the array's size before bands is indexed.
  ok = ok && sub->nbands >= 0 && sub->nbands <= kNitfMaxBands && put(f, 1, "%01d", sub->nbands);
  for (int b = 0; ok && b < sub->nbands; ++b) {
    const NitfBandInfo& band = sub->bands[b];
    ok = put_text(f, 2, band.irepband) && put_text(f, 6, band.isubcat) && put_char(f, band.ifc) &&
         put_text(f, 3, band.imflt) && band.nluts >= 0 && band.nluts <= kNitfMaxLuts &&
         put(f, 1, "%01d", band.nluts);
    // A band without look-up tables ends at its nluts digit. Otherwise the entry count and the
    // tables follow, and lutd must hold exactly nluts x nelut bytes: 3 tables of 256 entries make
    // 768.
    if (ok && band.nluts > 0)
      ok = band.nelut >= 1 && band.nelut <= kNitfMaxLutEntries && put(f, 5, "%05d", band.nelut) &&
           put_bytes(f, band.lutd, static_cast<size_t>(band.nluts) * static_cast<size_t>(band.nelut));
  }
  ok = ok && put(f, 1, "%01d", sub->isync) && put_char(f, sub->imode) && put(f, 4, "%04d", sub->nbpr) &&
       put(f, 4, "%04d", sub->nbpc) && put(f, 4, "%04d", sub->nppbh) && put(f, 4, "%04d", sub->nppbv) &&
       put(f, 2, "%02d", sub->nbpp) && put(f, 3, "%03d", sub->idlvl) && put(f, 3, "%03d", sub->ialvl) &&
       put_text(f, 10, sub->iloc) && put_text(f, 4, sub->imag);
  // User-defined data comes before extended data, and a length of 0 still writes its five digits.
  ok = ok && sub->udidl <= 99999 && put_user_data(f, sub->udidl, sub->udofl, sub->udid);
  ok = ok && sub->ixshdl <= 99999 && put_user_data(f, sub->ixshdl, sub->ixsofl, sub->ixshd);
  return ok ? 0 : -1;
}

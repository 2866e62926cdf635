// JPEG-compressed NITF images: every block is a baseline JPEG stream, decoded with the default
// Huffman tables (and, when COMRAT names one, the default quantisation table) installed in slot
// 0 and the colour space of IREP. A single-block image is decoded row by row as rows are asked
// for; a multi-block image is decoded once into a raw file that has no name. A library error or
// a sign of damaged data fails the call; the process goes on.
#include "rasterfmt/nitf_jpeg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "jpeg_glue.h"
#include "mobase/fault.h"
#include "mobase/temps.h"
#include "nitf_internal.h"

// The decompressor holds pointers into its own err and src members, so a context is built on the
// heap and handed on by pointer. The created flag tells the destructor whether there is a library
// object to destroy.
struct NitfJpegContext {
  jpeg_decompress_struct cinfo;
  jpegglue::ErrorManager err;
  jpegglue::RangeSource src;
  bool created = false;
  std::string what;
  ~NitfJpegContext() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

namespace {

// The luminance DC and AC Huffman tables of ITU-T T.81 Annex K (K.3, K.5): code counts for
// lengths 1 to 16, then the values.
constexpr uint8_t kDcCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// The counts add up to 162, the length of the value list below, just as the DC counts add up to
// 12. set_huffman relies on that match, because the counts alone tell the library how many values
// are meaningful.
constexpr uint8_t kAcCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125};
constexpr uint8_t kAcValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// The default quantisation tables of levels 1 to 5 (levels 6 to 10 repeat them), in the order
// in which they are installed.
constexpr uint8_t kLevels[5][64] = {
    {8,   72,  72,  72,  72,  72,  72,  72,  72,  72,  78,  74,  76,  74,  78,  89,  81,  84,  84,  81,  89,  106,
     93,  94,  99,  94,  93,  106, 129, 111, 108, 116, 116, 108, 111, 129, 135, 128, 136, 145, 136, 128, 135, 155,
     160, 177, 177, 160, 155, 193, 213, 228, 213, 193, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
    {8,  36, 36, 36, 36, 36, 36, 36, 36, 36, 39,  37,  38,  37,  39,  45,  41,  42,  42,  41,  45,  53,
     47, 47, 50, 47, 47, 53, 65, 56, 54, 59, 59,  54,  56,  65,  68,  64,  69,  73,  69,  64,  68,  78,
     81, 89, 89, 81, 78, 98, 108, 115, 108, 98, 130, 144, 144, 130, 178, 190, 178, 243, 243, 255},
    {8,  10, 10, 10, 10, 10, 10, 10, 10, 10, 11, 10, 11, 10, 11, 13, 11, 12, 12, 11, 13, 15,
     13, 13, 14, 13, 13, 15, 18, 16, 15, 16, 16, 15, 16, 18, 19, 18, 19, 21, 19, 18, 19, 22,
     23, 25, 25, 23, 22, 27, 30, 32, 30, 27, 36, 40, 40, 36, 50, 53, 50, 68, 68, 91},
    {8,  7,  7,  7,  7,  7,  7,  7,  7,  7,  8,  7,  8,  7,  8,  9,  8,  8,  8,  8,  9,  11,
     9,  9,  10, 9,  9,  11, 13, 11, 11, 12, 12, 11, 11, 13, 14, 13, 14, 15, 14, 13, 14, 16,
     16, 18, 18, 16, 16, 20, 22, 23, 22, 20, 26, 29, 29, 26, 36, 38, 36, 49, 49, 65},
    {4, 4, 4, 4, 4, 4, 4, 4, 4,  4,  4,  4,  4,  4,  4,  5,  5,  5,  5,  5,  5,  6,
     5, 5, 6, 5, 5, 6, 7, 6, 6,  6,  6,  6,  6,  7,  8,  7,  8,  8,  8,  7,  8,  9,
     9, 10, 10, 9, 9, 11, 12, 13, 12, 11, 14, 16, 16, 14, 20, 21, 20, 27, 27, 36},
};

// Fills one table slot of the decompressor. n must be the sum of the 16 counts and no more than
// the library's 256 values.
void set_huffman(j_decompress_ptr c, JHUFF_TBL** slot, const uint8_t* counts, const uint8_t* values, int n) {
  // A table, once allocated, lives as long as the decompression object, so later blocks overwrite
  // the same one instead of taking more memory.
  if (!*slot) *slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(c));
  (*slot)->bits[0] = 0;
  std::memcpy(&(*slot)->bits[1], counts, 16);
  // Clears the entries past n, so that nothing from a table defined by the stream stays behind the
  // defaults.
  std::memset((*slot)->huffval, 0, sizeof (*slot)->huffval);
  std::memcpy((*slot)->huffval, values, static_cast<size_t>(n));
}

// The colour space of IREP, the COMRAT quantisation level and the default Huffman tables, set
// between the block's header and the start of its decompression.
void install_tables(j_decompress_ptr c, const NitfImageSubheader* sub) {
  // Overrides the library's guess, which without marker segments rests on the component ids. The
  // output space stays as the header set it: "RGB" data passes unconverted, while "YCbCr601" data
  // comes out as RGB. An IREP that does not fit the component count leaves the guess in place.
  if (nitfimpl::same_text(sub->irep, "RGB", 3) && c->num_components == 3)
    c->jpeg_color_space = JCS_RGB;
  else if (nitfimpl::same_text(sub->irep, "MONO", 4) && c->num_components == 1)
    c->jpeg_color_space = JCS_GRAYSCALE;
  else if (nitfimpl::same_text(sub->irep, "YCbCr601", 8) && c->num_components == 3)
    c->jpeg_color_space = JCS_YCbCr;
  // The fourth character of COMRAT picks the level: '7' gives (7 - 1) % 5 = 1, the second table.
  // For anything but '1' to '9' the stream's own quantisation tables stay in use.
  const char d = sub->comrat[3];
  if (d >= '1' && d <= '9') {
    const uint8_t* level = kLevels[(d - '1') % 5];
    if (!c->quant_tbl_ptrs[0]) c->quant_tbl_ptrs[0] = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(c));
    for (int i = 0; i < 64; ++i) c->quant_tbl_ptrs[0]->quantval[i] = level[i];
  }
  set_huffman(c, &c->dc_huff_tbl_ptrs[0], kDcCounts, kDcValues, 12);
  set_huffman(c, &c->ac_huff_tbl_ptrs[0], kAcCounts, kAcValues, 162);
}

// Reads the header of the block at the source's position and starts its decompression; false
// when the block is not one of NPPBH x NPPBV pixels of NBANDS (1 or 3) components. Library
// errors arrive as JpegFailure.
bool nitf_jpeg_next_block(NitfJpegContext* ctx, const NitfImageSubheader* sub) {
  // The object must be idle here: new, or with its previous stream finished or aborted. Both
  // refusals below abort, which makes it idle again without destroying it.
  j_decompress_ptr c = &ctx->cinfo;
  jpeg_read_header(c, TRUE);
  // Blocks are sequential single-scan streams; a stream of several scans would be buffered
  // whole by the library.
  if (c->progressive_mode || jpeg_has_multiple_scans(c)) {
    jpeg_abort_decompress(c);
    return false;
  }
  // The tables must be in place before the start, since that is when the library takes its copy of
  // the quantisation values and builds its Huffman lookups.
  install_tables(c, sub);
  jpeg_start_decompress(c);
  // The output size is known only after the start. The check also protects the callers' line
  // buffers: nitf_jpeg_to_temp allocates NPPBH x NBANDS bytes, and the library writes output_width
  // x output_components.
  if (static_cast<int64_t>(c->output_width) != sub->nppbh || static_cast<int64_t>(c->output_height) != sub->nppbv ||
      c->output_components != sub->nbands || (sub->nbands != 1 && sub->nbands != 3)) {
    jpeg_abort_decompress(c);
    return false;
  }
  return true;
}

// A new decompression object reading the image data of image 0 from `start`.
std::unique_ptr<NitfJpegContext> make_context(NitfFile* file, int64_t start, const char* what) {
  auto ctx = std::make_unique<NitfJpegContext>();
  ctx->what = what ? what : "";
  // The error manager goes in before the object is created, because creation itself can already
  // report an error through it.
  jpegglue::install(&ctx->err, reinterpret_cast<j_common_ptr>(&ctx->cinfo), true, ctx->what.c_str());
  jpeg_create_decompress(&ctx->cinfo);
  // Set only once creation has returned; if it throws, the destructor leaves cinfo alone.
  ctx->created = true;
  // The memory manager this adjusts exists only after jpeg_create_decompress.
  jpegglue::limit_memory(reinterpret_cast<j_common_ptr>(&ctx->cinfo));
  const int64_t end = nitf_image_data_offset(0, file) + nitf_image_data_length(0, file);
  jpegglue::attach(&ctx->cinfo, &ctx->src, fileno(file->stream), start, end);
  return ctx;
}

bool is_m3(const NitfImageSubheader* sub) { return nitfimpl::ic_is(sub, "M3"); }

// Where block k begins: -1 for a block of an "M3" image that is not stored, 0 for "the next
// stream after the previous block" (blocks stored one after the other).
int64_t block_start(const NitfFile* file, const NitfImageSubheader* sub, const NitfMaskTable* mask, int64_t k) {
  const int64_t data = nitf_image_data_offset(0, file);
  // For "C3" only block 0 has a known position; the start of each later block is found by decoding
  // the one before it.
  if (!is_m3(sub)) return k == 0 ? data : 0;
  if (mask->block_offsets.empty()) return k == 0 ? data + mask->imdatoff : 0;
  // One stream carries all bands of its block, so only the first offset table is used. usable()
  // has checked that it has an entry for every block.
  const uint32_t off = mask->block_offsets[0][static_cast<size_t>(k)];
  if (off == kNitfAbsentBlock) return -1;
  return data + mask->imdatoff + off;
}

// Samples are 8 bits wide, so the last, least significant byte of the big-endian pad code is the
// value: bytes 00 7f give 0x7f. Without a mask table or a pad code the value is 0.
uint8_t pad_value(const NitfMaskTable* mask) { return mask && !mask->tpxcd.empty() ? mask->tpxcd.back() : 0; }

// The gate in front of every decode: 8-bit samples, "C3" or "M3", and for "M3" a mask table whose
// block offsets are either empty or one per block. block_start indexes that table without a
// further check.
bool usable(const NitfImageSubheader* sub, const NitfMaskTable* mask) {
  if (!sub || nitf_check_layout(sub) != 0 || sub->nbpp != 8) return false;
  if (is_m3(sub)) {
    if (!mask) return false;
    const size_t blocks = static_cast<size_t>(sub->nbpr) * static_cast<size_t>(sub->nbpc);
    if (!mask->block_offsets.empty() && mask->block_offsets[0].size() != blocks) return false;
  }
  return nitfimpl::ic_is(sub, "C3") || is_m3(sub);
}

// Decodes the lines of the started block up to `target` lines (strictly forward), the last of
// them left in the decoder's row. Library errors arrive as JpegFailure.
void nitf_jpeg_row(NitfJpegDecoder* decoder, int32_t target) {
  JSAMPROW line = decoder->row.data();
  while (decoder->lines < target) {
    // A return of 0 means the library made no progress; without the throw this loop would never
    // end.
    if (jpeg_read_scanlines(&decoder->context->cinfo, &line, 1) != 1) throw jpegglue::JpegFailure{"no line decoded"};
    ++decoder->lines;
  }
}

// Shared by both row readers. Bands may repeat, and the capacity counts bytes at one per sample: 3
// bands of 1024 columns need 3072.
bool valid_choice(const NitfImageSubheader* sub, const int32_t* bands, int32_t count, int32_t row, size_t capacity) {
  if (!bands || (count != 1 && count != 3) || row < 0 || row >= sub->nrows) return false;
  for (int32_t s = 0; s < count; ++s)
    if (bands[s] < 0 || bands[s] >= sub->nbands) return false;
  return capacity >= static_cast<size_t>(count) * static_cast<size_t>(sub->ncols);
}

}  // namespace

// Starts block 0 and leaves its first line still to be decoded. An absent block also returns 0,
// with only `absent` set, and the row reader then supplies pad values.
int32_t nitf_jpeg_begin(NitfFile* file, const NitfImageSubheader* sub, const NitfMaskTable* mask, int32_t index,
                        NitfJpegDecoder* decoder, const char* what) {
  if (!decoder) return -1;
  // Releasing first makes this usable as a restart, and means that a refusal below leaves the
  // decoder empty rather than on its old block.
  nitf_jpeg_end(decoder);
  if (!file || !file->stream || index != 0 || !usable(sub, mask)) return -1;
  const int64_t start = block_start(file, sub, mask, 0);
  if (start < 0) {
    decoder->absent = true;
    return 0;
  }
  std::unique_ptr<NitfJpegContext> ctx;
  try {
    ctx = make_context(file, start, what);
    if (!nitf_jpeg_next_block(ctx.get(), sub)) {
      raster_message("%s: a JPEG block is not %d x %d pixels of %d bands\n", ctx->what.c_str(), sub->nppbh,
                     sub->nppbv, sub->nbands);
      return -1;
    }
  } catch (const jpegglue::JpegFailure& f) {
    // The context is still null when make_context itself threw; then there is no error manager to
    // report through.
    if (ctx) jpegglue::report(&ctx->err, f);
    return -1;
  }
  decoder->started = true;
  decoder->width = static_cast<int32_t>(ctx->cinfo.output_width);
  decoder->components = ctx->cinfo.output_components;
  decoder->row.assign(static_cast<size_t>(decoder->width) * static_cast<size_t>(decoder->components), 0);
  // From here the decoder owns the context, and nitf_jpeg_end deletes it.
  decoder->context = ctx.release();
  return 0;
}

// Can be called repeatedly, also on a decoder that never started: the pointer is null after the
// first call.
void nitf_jpeg_end(NitfJpegDecoder* decoder) {
  if (!decoder) return;
  delete decoder->context;
  decoder->context = nullptr;
  decoder->started = decoder->absent = false;
  decoder->block = decoder->lines = decoder->width = decoder->components = 0;
  decoder->row.clear();
}

int32_t nitf_read_jpeg_row(NitfFile* file, const NitfImageSubheader* sub, const NitfMaskTable* mask,
                           NitfJpegDecoder* decoder, const int32_t* bands, int32_t count, int32_t row, void* out,
                           size_t capacity) {
  if (!decoder || !out || !usable(sub, mask) || !valid_choice(sub, bands, count, row, capacity)) return -1;
  // Only a single-block image can be read this way; one with more blocks goes through
  // nitf_jpeg_to_temp and nitf_temp_read_row.
  if (sub->nbpr != 1 || sub->nbpc != 1) return -1;
  auto* o = static_cast<uint8_t*>(out);
  const size_t ncols = static_cast<size_t>(sub->ncols);
  if (decoder->absent) {
    std::memset(o, pad_value(mask), static_cast<size_t>(count) * ncols);
    return 0;
  }
  if (!decoder->started) return -1;
  // The last decoded line is still in the row buffer. With lines at 10, row 9 is served without
  // decoding, while row 8 restarts the block and decodes 9 lines.
  if (row < decoder->lines - 1) {
    // Lines are decoded forward only: start the block again.
    const std::string what = decoder->context->what;
    if (nitf_jpeg_begin(file, sub, mask, 0, decoder, what.c_str()) != 0) return -1;
  }
  // Fetched after the possible restart, which deletes the old context and makes a new one.
  NitfJpegContext* ctx = decoder->context;
  try {
    nitf_jpeg_row(decoder, row + 1);
  } catch (const jpegglue::JpegFailure& f) {
    // The report needs the context's error manager, so it comes before nitf_jpeg_end frees it.
    // Later reads then fail until the decoder is begun again.
    jpegglue::report(&ctx->err, f);
    nitf_jpeg_end(decoder);
    return -1;
  }
  const size_t comps = static_cast<size_t>(decoder->components);
  for (int32_t s = 0; s < count; ++s) {
    // The decoded line is interleaved by pixel and the output holds one full row per chosen band.
    // With 3 components, band 2 of pixel 10 is byte 10 * 3 + 2 = 32.
    const uint8_t* src = decoder->row.data() + bands[s];
    uint8_t* dst = o + static_cast<size_t>(s) * ncols;
    for (size_t x = 0; x < ncols; ++x) dst[x] = src[x * comps];
  }
  return 0;
}

// Decodes block row by block row and writes each image row as NBANDS runs of NCOLS bytes, the
// layout nitf_temp_read_row expects. Memory use is one block row. On failure the file may be
// partly written.
int32_t nitf_jpeg_to_temp(NitfFile* file, const NitfImageSubheader* sub, const NitfMaskTable* mask, int fd,
                          const char* what) {
  if (!file || !file->stream || fd < 0 || !usable(sub, mask)) return -1;
  const int64_t nb = sub->nbands, ncols = sub->ncols, bh = sub->nppbh, bv = sub->nppbv;
  std::unique_ptr<NitfJpegContext> ctx;
  try {
    ctx = make_context(file, nitf_image_data_offset(0, file), what);
    std::vector<uint8_t> line(static_cast<size_t>(bh * nb));
    std::vector<uint8_t> rows;
    for (int64_t br = 0; br < sub->nbpc; ++br) {
      // The last block row is cut at the image's height: 1000 rows in blocks of 256 leave 1000 -
      // 768 = 232.
      const int64_t height = std::min<int64_t>(bv, sub->nrows - br * bv);
      // Refilled for each block row, so a block skipped as absent shows the pad value and not the
      // pixels of the row above.
      rows.assign(static_cast<size_t>(height * nb * ncols), pad_value(mask));
      for (int64_t bc = 0; bc < sub->nbpr; ++bc) {
        const int64_t k = br * sub->nbpr + bc;
        const int64_t start = block_start(file, sub, mask, k);
        if (start < 0) continue;
        // A start of 0 leaves the source just past the previous stream, where the next block
        // begins.
        if (start > 0) jpegglue::reposition(&ctx->src, start);
        if (!nitf_jpeg_next_block(ctx.get(), sub)) {
          raster_message("%s: JPEG block %lld is not %d x %d pixels of %d bands\n", ctx->what.c_str(),
                         static_cast<long long>(k), sub->nppbh, sub->nppbv, sub->nbands);
          return -1;
        }
        const int64_t width = std::min<int64_t>(bh, ncols - bc * bh);
        JSAMPROW p = line.data();
        for (int64_t y = 0; y < bv; ++y) {
          if (jpeg_read_scanlines(&ctx->cinfo, &p, 1) != 1) throw jpegglue::JpegFailure{"no line decoded"};
          // Lines below the image are still decoded, because jpeg_finish_decompress raises an
          // error while output lines remain unread.
          if (y >= height) continue;
          for (int64_t t = 0; t < nb; ++t) {
            uint8_t* dst = &rows[static_cast<size_t>((y * nb + t) * ncols + bc * bh)];
            const uint8_t* src = line.data() + t;
            for (int64_t x = 0; x < width; ++x) dst[x] = src[x * nb];
          }
        }
        // Reads on to the end-of-image marker, which puts the source at the next stream and makes
        // the object ready for the next header.
        jpeg_finish_decompress(&ctx->cinfo);
      }
      const off_t at = static_cast<off_t>(br * bv * nb * ncols);
      // A write may take only part of the buffer, so the rest is written from where it stopped.
      for (size_t done = 0; done < rows.size();) {
        const ssize_t n = fault_pwrite(fd, rows.data() + done, rows.size() - done, at + static_cast<off_t>(done));
        if (n <= 0) {
          raster_message("%s: cannot write the decoded image: %s\n", ctx->what.c_str(), std::strerror(errno));
          return -1;
        }
        done += static_cast<size_t>(n);
      }
    }
  } catch (const jpegglue::JpegFailure& f) {
    if (ctx) jpegglue::report(&ctx->err, f);
    return -1;
  } catch (const std::bad_alloc&) {
    raster_message("%s: no memory for a block row of the decoded image\n", ctx ? ctx->what.c_str() : "");
    return -1;
  }
  return 0;
}

int32_t nitf_temp_read_row(int fd, const NitfImageSubheader* sub, const int32_t* bands, int32_t count, int32_t row,
                           void* out, size_t capacity) {
  if (fd < 0 || !sub || !out || !valid_choice(sub, bands, count, row, capacity)) return -1;
  const int64_t nb = sub->nbands, ncols = sub->ncols;
  auto* o = static_cast<uint8_t*>(out);
  for (int32_t s = 0; s < count; ++s) {
    // With 3 bands of 1000 columns, band 1 of row 2 begins at byte (2 * 3 + 1) * 1000 = 7000.
    const off_t at = static_cast<off_t>((row * nb + bands[s]) * ncols);
    size_t done = 0;
    while (done < static_cast<size_t>(ncols)) {
      const ssize_t n = ::pread(fd, o + s * ncols + done, static_cast<size_t>(ncols) - done, at + static_cast<off_t>(done));
      // End of file counts as failure too, so a file that is too short never yields a partial row
      // as success.
      if (n <= 0) return -1;
      done += static_cast<size_t>(n);
    }
  }
  return 0;
}

namespace {

const char* temp_directory() {
  for (const char* name : {"TMPDIR", "TMP"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "/tmp";
}

}  // namespace

// Returns a descriptor of the decoded image, reusing a kept one when the file is unchanged. The
// list keeps ownership: callers must not close it, and it stays valid only until its entry is
// pushed out or the list is released.
int nitf_temp_open(NitfTempList* list, const char* path, NitfFile* file, const NitfImageSubheader* sub,
                   const NitfMaskTable* mask) {
  if (!list || !path || !file || !file->stream || !sub) return -1;
  struct stat st;
  // Asks the open stream and not the path, so the identity is that of the file actually being
  // decoded.
  if (::fstat(fileno(file->stream), &st) != 0) return -1;
  char full[PATH_MAX];
  // Resolving the path lets different spellings of it share one entry; if that fails, the path is
  // used as given.
  const std::string key = ::realpath(path, full) ? full : path;
  NitfTempEntry e;
  e.path = key;
  e.device = st.st_dev;
  e.inode = st.st_ino;
  e.size = st.st_size;
  e.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  for (size_t i = 0; i < list->entries.size(); ++i) {
    const NitfTempEntry& k = list->entries[i];
    if (k.path == e.path && k.device == e.device && k.inode == e.inode && k.size == e.size && k.mtime_ns == e.mtime_ns) {
      // Copied because k refers into the vector, and the erase below moves or destroys what it
      // refers to.
      NitfTempEntry found = k;
      list->entries.erase(list->entries.begin() + static_cast<std::ptrdiff_t>(i));
      // Moving a hit to the back keeps the list in order of use, with the least recently used
      // entry at the front.
      list->entries.push_back(found);
      return found.fd;
    }
  }
  // The decoded image must fit in the temporary directory.
  const int64_t bytes = static_cast<int64_t>(sub->nrows) * sub->nbands * sub->ncols;
  const int64_t free_bytes = BASE_FreeBytes(temp_directory());
  // A negative answer about free space skips this check, and a full disk then shows up as a write
  // error.
  if (free_bytes >= 0 && bytes > free_bytes) {
    raster_message("%s: no room in %s for the decoded image of %s\n", path, temp_directory(),
                   BASE_SizeText(static_cast<double>(bytes)).c_str());
    return -1;
  }
  std::string name = std::string(temp_directory()) + "/morvane-nitf-XXXXXX";
  e.fd = ::mkstemp(name.data());
  if (e.fd < 0) {
    raster_message("%s: cannot make a temporary file in %s: %s\n", path, temp_directory(), std::strerror(errno));
    return -1;
  }
  ::unlink(name.c_str());
  if (nitf_jpeg_to_temp(file, sub, mask, e.fd, path) != 0) {
    ::close(e.fd);
    return -1;
  }
  ++list->decodes;
  // Evicts from the front before adding, so the list never holds more than kNitfTempKept entries.
  // The file has no name any more, so closing its descriptor also gives back its disk space.
  while (list->entries.size() >= kNitfTempKept) {
    ::close(list->entries.front().fd);
    list->entries.erase(list->entries.begin());
  }
  list->entries.push_back(e);
  return e.fd;
}

// Closes every kept descriptor, including those earlier calls of nitf_temp_open handed out, so no
// reader may still be using one.
void nitf_temp_release(NitfTempList* list) {
  if (!list) return;
  for (const NitfTempEntry& e : list->entries) ::close(e.fd);
  list->entries.clear();
}

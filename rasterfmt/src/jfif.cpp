// JPEG files through libjpeg: the header facts, rows decoded forward with a component choice,
// and rows compressed into a new file with the library's defaults.
#include "rasterfmt/jfif.h"

#include <cstring>
#include <memory>
#include <vector>

#include "jpeg_glue.h"

namespace {

// Reads JPEG headers and rows and writes JPEG files row by row through libjpeg. Reading goes
// jfif_begin_rows, jfif_read_row with rising row numbers, then jfif_end_rows; writing goes
// jfif_begin_write, one row call per image line from the top, then jfif_end_write. The reader and
// the writer in progress live in jfif, so starting a new one drops the old one of its kind.
// Library errors arrive as JpegFailure exceptions, are reported and become -1. Streams are not
// closed here, and the caller must keep them open until the end call.
struct Reader {
  jpeg_decompress_struct cinfo;
  jpegglue::ErrorManager err;
  bool created = false;
  int32_t component = 0;  // 0 all, else the 1-based component
  std::vector<uint8_t> line;
  ~Reader() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// cinfo holds a pointer to err, so both sit in one heap object that stays in place; only the
// unique_ptr to it changes hands.
struct Writer {
  jpeg_compress_struct cinfo;
  jpegglue::ErrorManager err;
  bool created = false;
  std::vector<uint8_t> line;
  ~Writer() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

// The row reader and the row writer of the process: one file each at a time.
struct JfifBlock {
  std::unique_ptr<Reader> reader;
  std::unique_ptr<Writer> writer;
};
JfifBlock jfif;

constexpr const char* kWhat = "JPEG file";

void fill_header(const jpeg_decompress_struct& c, JpegHeader* h) {
  h->width = static_cast<int32_t>(c.image_width);
  h->height = static_cast<int32_t>(c.image_height);
  h->components = c.num_components;
  h->precision = c.data_precision;
}

}  // namespace

int32_t jfif_read_header(std::FILE* stream, JpegHeader* header) {
  if (!stream || !header) return -1;
  // Declared outside the try so that err still exists when the handler reports through it; the
  // destructor then frees the library's memory on both paths.
  Reader r;
  try {
    jpegglue::install(&r.err, reinterpret_cast<j_common_ptr>(&r.cinfo), false, kWhat);
    jpeg_create_decompress(&r.cinfo);
    r.created = true;
    jpegglue::limit_memory(reinterpret_cast<j_common_ptr>(&r.cinfo));
    jpeg_stdio_src(&r.cinfo, stream);
    jpeg_read_header(&r.cinfo, TRUE);
    fill_header(r.cinfo, header);
  } catch (const jpegglue::JpegFailure& f) {
    jpegglue::report(&r.err, f);
    return -1;
  }
  return 0;
}

int32_t jfif_begin_rows(std::FILE* stream, JpegHeader* header, int32_t component) {
  jfif_end_rows();
  if (!stream || !header) return -1;
  auto r = std::make_unique<Reader>();
  try {
    jpegglue::install(&r->err, reinterpret_cast<j_common_ptr>(&r->cinfo), false, kWhat);
    jpeg_create_decompress(&r->cinfo);
    r->created = true;
    jpegglue::limit_memory(reinterpret_cast<j_common_ptr>(&r->cinfo));
    jpeg_stdio_src(&r->cinfo, stream);
    jpeg_read_header(&r->cinfo, TRUE);
    fill_header(r->cinfo, header);
    jpeg_start_decompress(&r->cinfo);
  } catch (const jpegglue::JpegFailure& f) {
    jpegglue::report(&r->err, f);
    return -1;
  }
  // The output component count is known only once decompression has started. A four-component file
  // passes with component 1 to 4 but is refused with 0, as only one or three components can be
  // returned whole.
  const int32_t comps = r->cinfo.output_components;
  // All three components need three; a single one must exist.
  if (component < 0 || component > comps || (component == 0 && comps != 3 && comps != 1)) return -1;
  r->component = component;
  r->line.assign(static_cast<size_t>(r->cinfo.output_width) * static_cast<size_t>(comps), 0);
  jfif.reader = std::move(r);
  return 0;
}

int32_t jfif_read_row(uint8_t* out, size_t capacity, int32_t row, int32_t first, int32_t count) {
  Reader* r = jfif.reader.get();
  if (!r || !out || first < 0 || count < 1) return -1;
  jpeg_decompress_struct& c = r->cinfo;
  // Decoding runs forward only: rows before the wanted one are decoded and dropped, and a row
  // already passed is refused. After row 4 output_scanline is 5, so row 4 cannot be read again,
  // but row 9 of a ten-row image can.
  if (row < static_cast<int32_t>(c.output_scanline) || row >= static_cast<int32_t>(c.output_height)) return -1;
  if (static_cast<int64_t>(first) + count > static_cast<int64_t>(c.output_width)) return -1;
  const size_t comps = static_cast<size_t>(c.output_components);
  const bool all = r->component == 0 && comps == 3;
  if (capacity < static_cast<size_t>(count) * (all ? 3 : 1)) return -1;
  try {
    JSAMPROW p = r->line.data();
    while (static_cast<int32_t>(c.output_scanline) <= row)
      if (jpeg_read_scanlines(&c, &p, 1) != 1) throw jpegglue::JpegFailure{"no line decoded"};
  } catch (const jpegglue::JpegFailure& f) {
    // Report before the reset, because err lives inside the reader being destroyed. Later reads
    // return -1 until a new jfif_begin_rows succeeds.
    jpegglue::report(&r->err, f);
    jfif.reader.reset();
    return -1;
  }
  const uint8_t* line = r->line.data() + static_cast<size_t>(first) * comps;
  if (comps == 1) {
    std::memcpy(out, line, static_cast<size_t>(count));
  } else if (all) {
    // The three components go out as separate planes of count bytes each, hence the triple
    // capacity: with count 2, R0 G0 B0 R1 G1 B1 becomes R0 R1 G0 G1 B0 B1.
    for (size_t j = 0; j < 3; ++j)
      for (size_t i = 0; i < static_cast<size_t>(count); ++i) out[j * static_cast<size_t>(count) + i] = line[i * 3 + j];
  } else {
    const size_t k = static_cast<size_t>(r->component - 1);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) out[i] = line[i * comps + k];
  }
  return 0;
}

int32_t jfif_end_rows() {
  // Destroying the object aborts a decompression with lines left.
  jfif.reader.reset();
  return 0;
}

int32_t jfif_begin_write(std::FILE* stream, const JpegHeader* header) {
  jfif.writer.reset();
  if (!stream || !header || header->width < 1 || header->height < 1) return -1;
  auto w = std::make_unique<Writer>();
  try {
    jpegglue::install(&w->err, reinterpret_cast<j_common_ptr>(&w->cinfo), false, kWhat);
    jpeg_create_compress(&w->cinfo);
    w->created = true;
    jpegglue::limit_memory(reinterpret_cast<j_common_ptr>(&w->cinfo));
    jpeg_stdio_dest(&w->cinfo, stream);
    w->cinfo.image_width = static_cast<JDIMENSION>(header->width);
    w->cinfo.image_height = static_cast<JDIMENSION>(header->height);
    if (header->components < 3) {
      w->cinfo.input_components = 1;
      w->cinfo.in_color_space = JCS_GRAYSCALE;
    } else {
      w->cinfo.input_components = 3;
      w->cinfo.in_color_space = JCS_RGB;
    }
    // The defaults depend on in_color_space, so the colour space must be set before this call.
    jpeg_set_defaults(&w->cinfo);
    jpeg_start_compress(&w->cinfo, TRUE);
  } catch (const jpegglue::JpegFailure& f) {
    jpegglue::report(&w->err, f);
    return -1;
  }
  // Width times components. The row functions demand at least this capacity of the caller's line
  // buffer and clear this many bytes of it.
  w->line.assign(static_cast<size_t>(header->width) * static_cast<size_t>(w->cinfo.input_components), 0);
  jfif.writer = std::move(w);
  return 0;
}

namespace {

int32_t write_line(Writer* w, const uint8_t* line) {
  try {
    JSAMPROW p = const_cast<JSAMPROW>(line);
    jpeg_write_scanlines(&w->cinfo, &p, 1);
  } catch (const jpegglue::JpegFailure& f) {
    jpegglue::report(&w->err, f);
    jfif.writer.reset();
    return -1;
  }
  return 0;
}

}  // namespace

int32_t jfif_write_row(const int32_t* values, uint8_t* line, size_t line_capacity, int32_t stride, int32_t count) {
  Writer* w = jfif.writer.get();
  if (!w || !values || !line || count < 0 || static_cast<JDIMENSION>(count) > w->cinfo.image_width ||
      line_capacity < w->line.size() || (w->cinfo.input_components == 1 && stride < 1))
    return -1;
  // Columns beyond count stay 0 in every component, so a short row still fills the image width.
  std::memset(line, 0, w->line.size());
  if (w->cinfo.input_components == 1) {
    for (int32_t i = 0; i < count; ++i) line[i] = static_cast<uint8_t>(values[static_cast<size_t>(i) * stride] & 0xFF);
  } else {
    // Values come as planes, the layout jfif_read_row returns: with count 4, the green of pixel 1
    // is values[5]. Only the low byte is kept, so 256 becomes 0, not 255.
    for (int32_t i = 0; i < count; ++i)
      for (int32_t j = 0; j < 3; ++j) line[3 * i + j] = static_cast<uint8_t>(values[j * count + i] & 0xFF);
  }
  return write_line(w, line);
}

int32_t jfif_write_lut_row(const int32_t* values, uint8_t* line, size_t line_capacity, int32_t count,
                           const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
  Writer* w = jfif.writer.get();
  if (!w || !values || !line || !red || !green || !blue || w->cinfo.input_components != 3 || count < 0 ||
      static_cast<JDIMENSION>(count) > w->cinfo.image_width || line_capacity < w->line.size())
    return -1;
  std::memset(line, 0, w->line.size());
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t v = static_cast<uint8_t>(values[i] & 0xFF);
    line[3 * i] = red[v];
    line[3 * i + 1] = green[v];
    line[3 * i + 2] = blue[v];
  }
  return write_line(w, line);
}

int32_t jfif_end_write() {
  Writer* w = jfif.writer.get();
  if (!w) return -1;
  int32_t status = 0;
  try {
    // The library raises an error here when fewer rows than image_height were written, so an
    // incomplete image ends with -1. The writer is dropped either way.
    jpeg_finish_compress(&w->cinfo);
  } catch (const jpegglue::JpegFailure& f) {
    jpegglue::report(&w->err, f);
    status = -1;
  }
  jfif.writer.reset();
  return status;
}

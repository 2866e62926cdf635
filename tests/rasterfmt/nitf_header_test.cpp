// NITF 2.0 file headers, subheaders, mask tables and segment offsets on files built byte by byte
// with nitffix; the header writers read back by the reader.
#include <cstdio>
#include <cstring>

#include "nitf_support.h"
#include "rasterfmt/nitf.h"

namespace {

using nitffix::File;
using nitffix::Image;

// Each test builds a nitffix File, writes it into the scratch directory, opens it with
// nitf_open_file and then reads segments through the NitfFile record. That order matters: the
// subheader, mask table and offset calls take their positions from the opened header, and the mask
// table call also needs a subheader already read.
class NitfHeader : public oracle::ScratchTest {
 protected:
  // Returns the path of the file just written. With the default name a second call in one test
  // replaces the first file, so a test that needs two files at once must pass a name.
  std::string write(const File& f, const std::string& name = "x.ntf") {
    const std::string p = at(name);
    oracle::put(p, nitffix::write20(f));
    return p;
  }
  // One 8-bit band in a single block as large as the image, so the data is rows * cols bytes
  // without padding: 24 for the default 4 x 6 and 15 for 3 x 5.
  static Image grey(int rows = 4, int cols = 6) {
    return nitftest::raw_image(rows, cols, 1, cols, rows, 8, 'B', [](int, int r, int c) { return r * 10 + c; });
  }
};

TEST_F(NitfHeader, FileHeaderFieldsAndSegments) {
  File f;
  f.ftitle = "A title";
  f.oname = "Someone";
  // FSDEVT is a conditional field of NITF 2.0, present only when FSDWNG is 999998. With another
  // value the event text would not be in the header and the fields after it would lie 40 bytes
  // earlier.
  f.fsdwng = "999998";
  f.fsdevt = "downgrade event";
  f.udhd = "USERDATA";
  f.images = {grey(), grey(3, 5)};
  // The DES subheader is given as raw text, so its lengths are kept by hand: the "0004" is the
  // size of the "ABCD" behind it, and the two come back as desshl and desshf. Changing one without
  // the other shifts the end of the subheader.
  f.des.push_back({"DE" + std::string(25, 'T') + "01U" + std::string(40 * 3 + 20 * 2, ' ') + "      " +
                       std::string(6, ' ') + "000" + "0004" + "ABCD",
                   "payload"});
  const std::string path = write(f);
  NitfFile nf;
  ASSERT_EQ(nitf_open_file(path.c_str(), "rb", &nf), 0);
  EXPECT_STREQ(nf.fhdr, "NITF02.00");
  EXPECT_EQ(nf.clevel, 3);
  // Text fields come back padded to their fixed width, so only the leading characters are
  // compared.
  EXPECT_EQ(std::string(nf.ftitle).substr(0, 7), "A title");
  EXPECT_EQ(std::string(nf.fsdevt).substr(0, 15), "downgrade event");
  // The index into groups starts at 0 with the images and reaches the DES at 4; symbols, labels
  // and texts lie between them. It is not the kind number that nitf_segment_offset takes, where 0
  // is the file header.
  EXPECT_EQ(nf.groups[0].count, 2);
  EXPECT_EQ(nf.groups[4].count, 1);
  // The length field counts the 3-byte overflow field as well as the data: 3 + 8 for "USERDATA" is
  // 11.
  EXPECT_EQ(nf.udhdl, 11);
  EXPECT_EQ(std::string(nf.udhd.begin(), nf.udhd.end()), "USERDATA");
  // The first image lies at HL; the first DES after every image, symbol, label and text.
  EXPECT_EQ(nitf_segment_offset(kNitfImageSegment, 0, &nf), nf.hl);
  // Adds up both images, subheader and data. The file has no symbol, label or text, so the DES
  // subheader starts right where the second image ends.
  int64_t sum = nf.hl;
  for (int i = 0; i < 2; ++i) sum += nf.groups[0].subheader_lengths[i] + nf.groups[0].data_lengths[i];
  // The 24 is the data length of the first image, 4 rows of 6 one-byte samples.
  EXPECT_EQ(nitf_segment_offset(kNitfImageSegment, 1, &nf), nf.hl + nf.groups[0].subheader_lengths[0] + 24);
  EXPECT_EQ(nitf_segment_offset(kNitfDesSegment, 0, &nf), sum);
  // Kind 0 gives offset 0 even with index 5, while an unknown kind or a negative index gives -1. A
  // caller must therefore test for a negative result, not for zero.
  EXPECT_EQ(nitf_segment_offset(0, 5, &nf), 0);
  EXPECT_EQ(nitf_segment_offset(7, 0, &nf), -1);
  EXPECT_EQ(nitf_segment_offset(1, -1, &nf), -1);
  NitfImageSubheader sub;
  ASSERT_EQ(nitf_read_image_subheader(1, &nf, &sub), 0);
  EXPECT_EQ(sub.nrows, 3);
  EXPECT_EQ(sub.ncols, 5);
  // Two images have the indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(nitf_read_image_subheader(2, &nf, &sub), -1);
  NitfDesSubheader des;
  ASSERT_EQ(nitf_read_des_subheader(0, &nf, &des), 0);
  EXPECT_EQ(des.desshl, 4);
  EXPECT_EQ(std::string(des.desshf.begin(), des.desshf.end()), "ABCD");
  EXPECT_EQ(std::string(des.data.begin(), des.data.end()), "payload");
  // Freeing twice and closing twice must be harmless, because cleanup paths can meet a record
  // already released. A null record is still an error for the close.
  nitf_free_des_subheader(&des);
  nitf_free_des_subheader(&des);
  EXPECT_EQ(nitf_close_file(&nf), 0);
  EXPECT_EQ(nitf_close_file(&nf), 0);
  EXPECT_EQ(nitf_close_file(nullptr), -1);
}

// A header with zero images is valid, so the open succeeds and the refusal comes only when image 0
// is asked for.
TEST_F(NitfHeader, NoImageSegmentOpensButHasNoSubheader) {
  const std::string path = write(File{});
  NitfFile nf;
  ASSERT_EQ(nitf_open_file(path.c_str(), "rb", &nf), 0);
  NitfImageSubheader sub;
  EXPECT_EQ(nitf_read_image_subheader(0, &nf, &sub), -1);
  nitf_close_file(&nf);
}

// Files and subheaders that are refused, each by one damaged field.
struct Refusal {
  const char* name;
  // Field name to the raw text written in its place, for the file header and for the subheader of
  // the only image.
  std::map<std::string, std::string> file_raw, image_raw;
  bool file_level;  // refused by nitf_open_file, else by nitf_read_image_subheader
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// The parameter is added in this derived class, so the TEST_F cases on NitfHeader stay free of
// one.
class NitfRefusal : public NitfHeader, public ::testing::WithParamInterface<Refusal> {};

TEST_P(NitfRefusal, IsRefused) {
  const Refusal& r = GetParam();
  File f;
  f.images = {grey()};
  f.raw = r.file_raw;
  f.images[0].raw = r.image_raw;
  const std::string path = write(f);
  NitfFile nf;
  const int32_t opened = nitf_open_file(path.c_str(), "rb", &nf);
  if (r.file_level) {
    EXPECT_EQ(opened, -1);
    // A refused open leaves no stream behind, which is why this path returns without closing.
    EXPECT_EQ(nf.stream, nullptr);
    return;
  }
  ASSERT_EQ(opened, 0);
  NitfImageSubheader sub;
  EXPECT_EQ(nitf_read_image_subheader(0, &nf, &sub), -1);
  // A refused read must also leave the record empty, so that no caller loops over bands of a
  // half-read subheader.
  EXPECT_EQ(sub.nbands, 0);
  nitf_close_file(&nf);
}

// Each text has the full width of its field, so the fields behind it stay in place and only the
// named one is wrong. The lengths 1 and 2 are refused because a length that is not zero includes
// the 3-byte overflow field. A LUT count ends at 4, and 99999 bytes of image run past a file whose
// image has 24.
const Refusal kRefusals[] = {
    {"version_2_1", {{"FHDR", "NITF02.10"}}, {}, true},
    {"lower_case_version", {{"FHDR", "nitf02.00"}}, {}, true},
    {"negative_image_count", {{"NUMI", "-01"}}, {}, true},
    {"negative_length", {{"LI0", "-000000001"}}, {}, true},
    {"image_past_the_end", {{"LI0", "0000099999"}}, {}, true},
    {"user_header_of_2", {{"UDHDL", "00002"}}, {}, true},
    {"header_length_short", {{"HL", "000100"}}, {}, true},
    {"no_bands", {}, {{"NBANDS", "0"}}, false},
    {"five_luts", {}, {{"NLUTS", "5"}}, false},
    {"user_image_data_of_1", {}, {{"UDIDL", "00001"}}, false},
    {"extended_subheader_of_2", {}, {{"IXSHDL", "00002"}}, false},
    {"user_data_past_subheader", {}, {{"UDIDL", "00500"}}, false},
};

// The name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NitfRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NitfHeader, OptionalSubheaderFields) {
  struct Case {
    char icords;
    const char* ic;
    bool geolo;
    bool comrat;
  };
  // IGEOLO is absent for ICORDS N and n; COMRAT is read for C3 in any case, not for NC.
  const Case cases[] = {{'G', "NC", true, false}, {'N', "NC", false, false}, {'n', "c3", false, true},
                        {'U', "M4", true, true}};
  for (const Case& c : cases) {
    Image im = grey();
    im.icords = c.icords;
    // IGEOLO and COMRAT are filled in for every case, so whether they come back depends on ICORDS
    // and IC alone.
    im.igeolo = std::string(60, '1');
    im.ic = c.ic;
    im.comrat = "00.5";
    im.udid = std::string(59, 'u');
    File f;
    f.images = {im};
    const std::string path = write(f);
    NitfFile nf;
    ASSERT_EQ(nitf_open_file(path.c_str(), "rb", &nf), 0);
    NitfImageSubheader sub;
    ASSERT_EQ(nitf_read_image_subheader(0, &nf, &sub), 0) << c.icords << c.ic;
    EXPECT_EQ(sub.igeolo[0] == '1', c.geolo) << c.icords;
    EXPECT_EQ(std::string(sub.comrat) == "00.5", c.comrat) << c.ic;
    // 59 bytes plus the 3-byte overflow field. UDIDL lies behind the optional fields, so a reader
    // that took an absent one, or skipped a present one, would find other bytes here.
    EXPECT_EQ(sub.udidl, 62);
    EXPECT_EQ(sub.udid.size(), 59u);
    EXPECT_EQ(sub.ixshdl, 0);
    EXPECT_TRUE(sub.ixshd.empty());
    nitf_free_image_subheader(&sub);
    nitf_close_file(&nf);
  }
}

TEST_F(NitfHeader, MaskTable) {
  // 8 x 8 pixels in 4 x 4 blocks give four blocks of 16 bytes, numbered row by row; block 2 is the
  // lower left one.
  Image im = nitftest::raw_image(8, 8, 1, 4, 4, 8, 'B', [](int, int r, int c) { return r + c; });
  nitffix::mask_blocks(im, {2}, std::nullopt);
  File f;
  f.images = {im};
  const std::string path = write(f);
  NitfFile nf;
  ASSERT_EQ(nitf_open_file(path.c_str(), "rb", &nf), 0);
  NitfImageSubheader sub;
  ASSERT_EQ(nitf_read_image_subheader(0, &nf, &sub), 0);
  EXPECT_EQ(nitf_is_masked(&sub), 1);
  NitfMaskTable mask;
  ASSERT_EQ(nitf_read_mask_table(0, &nf, &sub, &mask), 0);
  // No pad pixel code: the block offsets follow the four fixed fields at once.
  EXPECT_EQ(mask.tpxcdlnth, 0);
  EXPECT_TRUE(mask.tpxcd.empty());
  // Ten bytes of fixed fields and four offsets of 4 bytes each, so the pixels start at byte 26 of
  // the image data.
  EXPECT_EQ(mask.imdatoff, 10u + 16u);
  ASSERT_EQ(mask.block_offsets.size(), 1u);
  // The absent block takes no room: block 3 follows block 1 directly at 32 instead of 48.
  EXPECT_EQ(mask.block_offsets[0], (std::vector<uint32_t>{0, 16, kNitfAbsentBlock, 32}));
  nitf_free_mask_table(&sub, &mask);
  EXPECT_TRUE(mask.block_offsets.empty());
  // An image that is not masked has an empty table.
  std::strncpy(sub.ic, "NC", 3);
  EXPECT_EQ(nitf_is_masked(&sub), 0);
  EXPECT_EQ(nitf_read_mask_table(0, &nf, &sub, &mask), 0);
  EXPECT_EQ(mask.imdatoff, 0u);
  // A mask table larger than the image data is refused.
  std::strncpy(sub.ic, "NM", 3);
  // 99 blocks across and 2 down would need 792 bytes of offsets, while the image data holds 26
  // bytes of table and 48 of pixels.
  sub.nbpr = 99;
  EXPECT_EQ(nitf_read_mask_table(0, &nf, &sub, &mask), -1);
  nitf_close_file(&nf);
}

TEST_F(NitfHeader, WrittenHeadersReadBack) {
  Image im = grey();
  im.icords = 'G';
  im.igeolo = "451230N0753015W451230N0752015W450230N0752015W450230N0753015W";
  // Three tables of two entries make the six bytes of lutd; the three values have to agree.
  im.bands[0].nluts = 3;
  im.bands[0].nelut = 2;
  im.bands[0].lutd = "abcdef";
  File f;
  f.images = {im};
  const std::string source = write(f);
  NitfFile in;
  ASSERT_EQ(nitf_open_file(source.c_str(), "rb", &in), 0);
  NitfImageSubheader sub;
  ASSERT_EQ(nitf_read_image_subheader(0, &in, &sub), 0);
  // A record for writing: the header read, then a stream open for writing.
  NitfFile out;
  const std::string copy = at("copy.ntf");
  ASSERT_EQ(nitf_open_file(copy.c_str(), "wb", &out), 0);
  // The assignment below copies the whole record, stream included. Without saving and restoring
  // its own stream, out would write to the source file, and both records would close the same one.
  std::FILE* stream = out.stream;
  out = in;
  out.stream = stream;
  ASSERT_EQ(nitf_write_file_header(&out), 0);
  ASSERT_EQ(nitf_write_image_subheader(0, &out, &sub), 0);
  const std::string original = oracle::get(source);
  // The only image is the last segment, so everything from its data offset to the end of the file
  // is pixel data and can be copied as it stands behind the new subheader.
  const int64_t data = nitf_image_data_offset(0, &in);
  ASSERT_EQ(std::fwrite(original.data() + data, 1, original.size() - static_cast<size_t>(data), stream),
            original.size() - static_cast<size_t>(data));
  nitf_close_file(&in);
  nitf_close_file(&out);
  NitfFile back;
  ASSERT_EQ(nitf_open_file(copy.c_str(), "rb", &back), 0);
  NitfImageSubheader again;
  ASSERT_EQ(nitf_read_image_subheader(0, &back, &again), 0);
  EXPECT_EQ(back.hl, nitf_segment_offset(1, 0, &back));
  EXPECT_EQ(again.nrows, sub.nrows);
  EXPECT_EQ(again.ncols, sub.ncols);
  EXPECT_STREQ(again.igeolo, sub.igeolo);
  EXPECT_EQ(again.bands[0].lutd, sub.bands[0].lutd);
  // The identifier keeps its width of 10, trailing spaces included.
  EXPECT_STREQ(again.iid, "Missing   ");
  nitf_close_file(&back);
  nitf_free_image_subheader(&again);

  // A field that does not fit its width fails the write; lower-case n writes no IGEOLO, as the
  // reader reads none.
  NitfFile bad;
  ASSERT_EQ(nitf_open_file(at("bad.ntf").c_str(), "wb", &bad), 0);
  // A record set up by hand: the subheader writer needs a group with an entry for image 0, even if
  // its lengths are still zero.
  bad.groups[0].count = 1;
  bad.groups[0].subheader_lengths = {0};
  bad.groups[0].data_lengths = {0};
  // Nine digits, while NROWS has room for eight.
  sub.nrows = 123456789;
  EXPECT_EQ(nitf_write_image_subheader(0, &bad, &sub), -1);
  sub.nrows = 4;
  sub.icords = 'n';
  ASSERT_EQ(nitf_write_image_subheader(0, &bad, &sub), 0);
  // Both writes of image 0 start at the same offset, so the end positions differ only by the 60
  // characters of IGEOLO.
  const long written = std::ftell(bad.stream);
  sub.icords = 'G';
  ASSERT_EQ(nitf_write_image_subheader(0, &bad, &sub), 0);
  EXPECT_EQ(std::ftell(bad.stream) - written, 60);
  // A negative header length cannot be written as plain digits and must fail the write.
  bad.hl = -1;
  EXPECT_EQ(nitf_write_file_header(&bad), -1);
  nitf_close_file(&bad);
  nitf_free_image_subheader(&sub);
}

}  // namespace

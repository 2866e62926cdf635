// NITF 2.0 files byte by byte, NITF 2.1 files read, the layout changes of uncompressed images
// and the JPEG stream surgery of the fixtures.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "nitffix/nitffix.h"

namespace nitffix {

namespace {

// Fields written one after the other; a field named in `raw` is written as given there.
class Out {
 public:
  explicit Out(const std::map<std::string, std::string>& raw) : raw_(raw) {}
  void text(const char* name, size_t width, const std::string& value) {
    // The replacement from `raw` goes out unpadded and uncut, so a fixture can give a field a
    // wrong value or even a wrong width; the lengths computed later count what was really written.
    if (override(name)) return;
    std::string v = value.substr(0, width);
    v.resize(width, ' ');
    s += v;
  }
  void num(const char* name, size_t width, int64_t value) {
    if (override(name)) return;
    char t[32];
    std::snprintf(t, sizeof t, "%0*lld", static_cast<int>(width), static_cast<long long>(value));
    // The width in the format is only a minimum: 100 in a field of 2 prints as "100", three
    // characters, and would shift every later field, so it throws. A minus sign takes one of the
    // digits.
    if (std::strlen(t) != width) throw Error{std::string("value of ") + name + " does not fit"};
    s += t;
  }
  void ch(const char* name, char c) {
    if (override(name)) return;
    s += c;
  }
  void bytes(const std::string& b) { s += b; }
  std::string s;

 private:
  // Appends the replacement itself and returns true, so the caller must write nothing more. Names
  // that repeat, such as ICOM or IREPBAND, share one entry, which then replaces each occurrence.
  bool override(const std::string& name) {
    auto it = raw_.find(name);
    if (it == raw_.end()) return false;
    s += it->second;
    return true;
  }
  // Held by reference: the map of the Image or File must outlive the writer.
  const std::map<std::string, std::string>& raw_;
};

// Compares only the first two characters and ignores their case; a shorter code gives false, and
// COMRAT is then left out.
bool has_comrat(const std::string& ic) {
  for (const char* c : {"C0", "C1", "C2", "C3", "C4", "M0", "M3", "M4"})
    if (ic.size() >= 2 && std::toupper(static_cast<unsigned char>(ic[0])) == c[0] &&
        std::toupper(static_cast<unsigned char>(ic[1])) == c[1])
      return true;
  return false;
}

// Fields read one after the other.
class In {
 public:
  In(const std::string& b, size_t at) : b_(b), at_(at) {}
  std::string text(size_t n) {
    // Checked before substr, which would silently return a shorter field at the end of the buffer.
    if (at_ + n > b_.size()) throw Error{"the file ends inside a header"};
    std::string t = b_.substr(at_, n);
    at_ += n;
    return t;
  }
  std::string trimmed(size_t n) {
    std::string t = text(n);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  // Moves on by n characters whatever they hold. A blank or non-numeric field counts as 0, and
  // digits followed by other characters give the leading number, so "12 " is 12.
  int64_t num(size_t n) {
    const std::string t = text(n);
    try {
      return std::stoll(t);
    } catch (...) {
      return 0;
    }
  }
  char ch() { return text(1)[0]; }
  size_t at() const { return at_; }

 private:
  // Not copied, so the buffer must outlive the reader; the position counts from the start of the
  // whole buffer, not from where reading began.
  const std::string& b_;
  size_t at_;
};

// The length counts the 3-digit overflow field as well as the data: 100 bytes give 00103, then
// 000, then the data. Without data only 00000 is written and there is no overflow field. The
// readers subtract the same 3.
void put_user(Out& o, const char* name, const std::string& data) {
  o.num(name, 5, data.empty() ? 0 : static_cast<int64_t>(data.size()) + 3);
  if (!data.empty()) {
    // The key for `raw` is the length field's name with OFL added, for example UDIDLOFL.
    o.num((std::string(name) + "OFL").c_str(), 3, 0);
    o.bytes(data);
  }
}

}  // namespace

// The fields have no separators, so their order and widths are the format. Each conditional field
// depends on a value written before it, and read_image_tail has to follow the same order from
// ENCRYP on.
std::string image_subheader20(const Image& im) {
  Out o(im.raw);
  o.text("IM", 2, "IM");
  o.text("IID", 10, im.iid);
  o.text("IDATIM", 14, im.idatim);
  o.text("TGTID", 17, im.tgtid);
  o.text("ITITLE", 80, im.ititle);
  o.text("ISCLAS", 1, im.isclas);
  o.text("ISCODE", 40, "");
  o.text("ISCTLH", 40, "");
  o.text("ISREL", 40, "");
  o.text("ISCAUT", 20, "");
  o.text("ISCTLN", 20, "");
  o.text("ISDWNG", 6, im.isdwng);
  // Present only for this one downgrade code; read_any makes the same test, and a mismatch would
  // shift the rest by 40 characters.
  if (im.isdwng == "999998") o.text("ISDEVT", 40, im.isdevt);
  o.ch("ENCRYP", '0');
  o.text("ISORCE", 42, im.isorce);
  o.num("NROWS", 8, im.nrows);
  o.num("NCOLS", 8, im.ncols);
  o.text("PVTYPE", 3, im.pvtype);
  o.text("IREP", 8, im.irep);
  o.text("ICAT", 8, im.icat);
  o.num("ABPP", 2, im.abpp);
  o.ch("PJUST", im.pjust);
  o.ch("ICORDS", im.icords);
  if (im.icords != 'N' && im.icords != 'n') o.text("IGEOLO", 60, im.igeolo);
  // The count has one digit, so ten comments make num throw; NBANDS below has the same limit.
  o.num("NICOM", 1, static_cast<int64_t>(im.icom.size()));
  for (const auto& c : im.icom) o.text("ICOM", 80, c);
  o.text("IC", 2, im.ic);
  if (has_comrat(im.ic)) o.text("COMRAT", 4, im.comrat);
  o.num("NBANDS", 1, static_cast<int64_t>(im.bands.size()));
  for (const Band& b : im.bands) {
    o.text("IREPBAND", 2, b.irepband);
    o.text("ISUBCAT", 6, b.isubcat);
    o.ch("IFC", b.ifc);
    o.text("IMFLT", 3, b.imflt);
    o.num("NLUTS", 1, b.nluts);
    if (b.nluts > 0) {
      o.num("NELUT", 5, b.nelut);
      // Written as it stands: the reader expects exactly NLUTS * NELUT bytes here, so `lutd` has
      // to hold that many.
      o.bytes(b.lutd);
    }
  }
  o.num("ISYNC", 1, im.isync);
  o.ch("IMODE", im.imode);
  o.num("NBPR", 4, im.nbpr);
  o.num("NBPC", 4, im.nbpc);
  o.num("NPPBH", 4, im.nppbh);
  o.num("NPPBV", 4, im.nppbv);
  o.num("NBPP", 2, im.nbpp);
  o.num("IDLVL", 3, im.idlvl);
  o.num("IALVL", 3, im.ialvl);
  o.text("ILOC", 10, im.iloc);
  o.text("IMAG", 4, im.imag);
  put_user(o, "UDIDL", im.udid);
  put_user(o, "IXSHDL", im.ixshd);
  return o.s;
}

// Subheaders are built first because the file header lists their lengths. The bodies then follow
// in the order of those lists, since a reader finds each segment only by adding up the lengths
// before it.
std::string write20(const File& f) {
  std::vector<std::string> subheaders;
  for (const Image& im : f.images) subheaders.push_back(image_subheader20(im));
  // The header is written twice: once to learn its length, then with HL and FL filled in.
  auto header = [&](int64_t hl, int64_t fl) {
    Out o(f.raw);
    o.text("FHDR", 9, f.fhdr);
    o.num("CLEVEL", 2, f.clevel);
    o.text("STYPE", 4, f.stype);
    o.text("OSTAID", 10, f.ostaid);
    o.text("FDT", 14, f.fdt);
    o.text("FTITLE", 80, f.ftitle);
    o.text("FSCLAS", 1, f.fsclas);
    o.text("FSCODE", 40, "");
    o.text("FSCTLH", 40, "");
    o.text("FSREL", 40, "");
    o.text("FSCAUT", 20, "");
    o.text("FSCTLN", 20, "");
    o.text("FSDWNG", 6, f.fsdwng);
    if (f.fsdwng == "999998") o.text("FSDEVT", 40, f.fsdevt);
    o.num("FSCOP", 5, 0);
    o.num("FSCPYS", 5, 0);
    o.ch("ENCRYP", '0');
    o.text("ONAME", 27, f.oname);
    o.text("OPHONE", 18, f.ophone);
    o.num("FL", 12, fl);
    o.num("HL", 6, hl);
    o.num("NUMI", 3, static_cast<int64_t>(f.images.size()));
    for (size_t i = 0; i < f.images.size(); ++i) {
      // The index is part of the name, so `raw` can replace the length of a single segment: LISH0
      // and LI0 belong to the first image.
      o.num(("LISH" + std::to_string(i)).c_str(), 6, static_cast<int64_t>(subheaders[i].size()));
      o.num(("LI" + std::to_string(i)).c_str(), 10, static_cast<int64_t>(f.images[i].data.size()));
    }
    o.num("NUMS", 3, 0);
    o.num("NUML", 3, 0);
    o.num("NUMT", 3, 0);
    o.num("NUMDES", 3, static_cast<int64_t>(f.des.size()));
    for (size_t i = 0; i < f.des.size(); ++i) {
      o.num(("LDSH" + std::to_string(i)).c_str(), 4, static_cast<int64_t>(f.des[i].first.size()));
      o.num(("LD" + std::to_string(i)).c_str(), 9, static_cast<int64_t>(f.des[i].second.size()));
    }
    o.num("NUMRES", 3, 0);
    put_user(o, "UDHDL", f.udhd);
    // Unlike the user-defined data, `xhd` is written without an added overflow field: it must
    // already begin with its own 3 digits, which is how read_any keeps it.
    o.num("XHDL", 5, static_cast<int64_t>(f.xhd.size()));
    o.bytes(f.xhd);
    return o.s;
  };
  // Zeros serve for measuring because num pads to a fixed width, so the header is equally long
  // with the real HL and FL.
  const int64_t hl = static_cast<int64_t>(header(0, 0).size());
  int64_t fl = hl;
  for (size_t i = 0; i < f.images.size(); ++i) fl += static_cast<int64_t>(subheaders[i].size() + f.images[i].data.size());
  for (const auto& d : f.des) fl += static_cast<int64_t>(d.first.size() + d.second.size());
  std::string out = header(hl, fl);
  for (size_t i = 0; i < f.images.size(); ++i) out += subheaders[i] + f.images[i].data;
  for (const auto& d : f.des) out += d.first + d.second;
  return out;
}

namespace {

// The image fields both versions share from ENCRYP on; `v21` reads the 2.1 rules of ICORDS.
void read_image_tail(In& in, Image& im, bool v21) {
  in.ch();  // ENCRYP
  im.isorce = in.trimmed(42);
  im.nrows = static_cast<int>(in.num(8));
  im.ncols = static_cast<int>(in.num(8));
  im.pvtype = in.text(3);
  im.irep = in.trimmed(8);
  im.icat = in.trimmed(8);
  im.abpp = static_cast<int>(in.num(2));
  im.pjust = in.ch();
  const char icords = in.ch();
  // The test must use the code as read: in 2.1 a space means no coordinates and N is a UTM code
  // with IGEOLO present, while in 2.0 N means no coordinates. Only afterwards is the code turned
  // into its 2.0 form.
  const bool geolo = v21 ? icords != ' ' : icords != 'N' && icords != 'n';
  if (geolo) im.igeolo = in.text(60);
  if (!v21)
    im.icords = icords;
  else if (icords == ' ')
    im.icords = 'N';
  else if (icords == 'N' || icords == 'S')
    im.icords = 'U';  // UTM: the 2.0 code
  else
    im.icords = icords;
  const int nicom = static_cast<int>(in.num(1));
  for (int i = 0; i < nicom; ++i) im.icom.push_back(in.text(80));
  im.ic = in.text(2);
  if (im.ic != "NC" && im.ic != "NM") im.comrat = in.text(4);
  int nbands = static_cast<int>(in.num(1));
  // In 2.1 a band count of 0 says that the real count follows in a field of 5 digits, for images
  // of more than 9 bands.
  if (nbands == 0 && v21) nbands = static_cast<int>(in.num(5));
  for (int b = 0; b < nbands; ++b) {
    Band band;
    band.irepband = in.text(2);
    band.isubcat = in.text(6);
    band.ifc = in.ch();
    band.imflt = in.text(3);
    band.nluts = static_cast<int>(in.num(1));
    if (band.nluts > 0) {
      band.nelut = static_cast<int>(in.num(5));
      // One byte for each entry of each table: 3 tables of 256 entries take 768 bytes.
      band.lutd = in.text(static_cast<size_t>(band.nluts * band.nelut));
    }
    im.bands.push_back(band);
  }
  im.isync = static_cast<int>(in.num(1));
  im.imode = in.ch();
  im.nbpr = static_cast<int>(in.num(4));
  im.nbpc = static_cast<int>(in.num(4));
  im.nppbh = static_cast<int>(in.num(4));
  im.nppbv = static_cast<int>(in.num(4));
  im.nbpp = static_cast<int>(in.num(2));
  im.idlvl = static_cast<int>(in.num(3));
  im.ialvl = static_cast<int>(in.num(3));
  im.iloc = in.text(10);
  im.imag = in.text(4);
  for (std::string* d : {&im.udid, &im.ixshd}) {
    // The length includes the 3 overflow digits, which are read and dropped: 00103 leaves 100
    // bytes of data. A length of 0 means that not even the overflow field is there.
    const int64_t n = in.num(5);
    if (n > 0) {
      in.num(3);
      *d = in.text(static_cast<size_t>(n - 3));
    }
  }
}

struct Lengths {
  // Each pair is the subheader length and the data length of one segment, in file order.
  std::vector<std::pair<int64_t, int64_t>> images, des;
  int64_t hl = 0;
};

File read_any(const std::string& b, bool v21) {
  File f;
  In in(b, 0);
  f.fhdr = in.text(9);
  if (f.fhdr != (v21 ? "NITF02.10" : "NITF02.00")) throw Error{"not a NITF file of the version expected: " + f.fhdr};
  f.clevel = static_cast<int>(in.num(2));
  f.stype = in.text(4);
  f.ostaid = in.trimmed(10);
  f.fdt = in.text(14);
  f.ftitle = in.trimmed(80);
  f.fsclas = in.text(1);
  if (v21) {
    // The 2.1 security fields, 166 characters in all, are skipped, so the File keeps its defaults
    // for the 2.0 downgrade fields.
    in.text(2 + 11 + 2 + 20 + 2 + 8 + 4 + 1 + 8 + 43 + 1 + 40 + 1 + 8 + 15);
  } else {
    in.text(40 + 40 + 40 + 20 + 20);
    f.fsdwng = in.text(6);
    if (f.fsdwng == "999998") f.fsdevt = in.text(40);
  }
  in.num(5);
  in.num(5);
  in.ch();
  if (v21) in.text(3);  // FBKGC
  // The 3 bytes of FBKGC and the 24 of the name take up the same 27 characters as the 2.0 name.
  f.oname = in.trimmed(v21 ? 24 : 27);
  f.ophone = in.trimmed(18);
  in.num(12);
  Lengths len;
  len.hl = in.num(6);
  const int64_t numi = in.num(3);
  for (int64_t i = 0; i < numi; ++i) {
    const int64_t a = in.num(6);
    len.images.push_back({a, in.num(10)});
  }
  // Each entry is a subheader length of 4 digits and a data length of 6; the entries are passed
  // over, as are those of the other segment kinds that File does not hold.
  for (int64_t i = in.num(3); i > 0; --i) in.text(10);  // symbols / graphics
  if (v21) {
    in.num(3);  // NUMX
  } else {
    for (int64_t i = in.num(3); i > 0; --i) in.text(7);  // labels
  }
  for (int64_t i = in.num(3); i > 0; --i) in.text(9);  // texts
  const int64_t numdes = in.num(3);
  for (int64_t i = 0; i < numdes; ++i) {
    const int64_t a = in.num(4);
    len.des.push_back({a, in.num(9)});
  }
  for (int64_t i = in.num(3); i > 0; --i) in.text(11);
  const int64_t udhdl = in.num(5);
  if (udhdl > 0) {
    in.num(3);
    f.udhd = in.text(static_cast<size_t>(udhdl - 3));
  }
  const int64_t xhdl = in.num(5);
  // The overflow digits stay at the front of `xhd`, so that write20 can put it back unchanged.
  if (xhdl > 0) f.xhd = in.text(static_cast<size_t>(xhdl));

  size_t at = static_cast<size_t>(len.hl);
  for (const auto& [lish, li] : len.images) {
    // A fresh reader starts at the absolute offset of the subheader, so its position can be
    // compared with the start plus LISH below.
    In s(b, at);
    Image im;
    s.text(2);
    im.iid = s.trimmed(10);
    im.idatim = s.text(14);
    im.tgtid = s.trimmed(17);
    im.ititle = s.trimmed(80);
    im.isclas = s.text(1);
    if (v21) {
      s.text(2 + 11 + 2 + 20 + 2 + 8 + 4 + 1 + 8 + 43 + 1 + 40 + 1 + 8 + 15);
    } else {
      s.text(40 + 40 + 40 + 20 + 20);
      im.isdwng = s.text(6);
      if (im.isdwng == "999998") im.isdevt = s.text(40);
    }
    read_image_tail(s, im, v21);
    // Proves that the fields were read with the right layout: one conditional field taken wrongly
    // would leave the position off by its width.
    if (s.at() != at + static_cast<size_t>(lish)) throw Error{"image subheader length differs from LISH"};
    // substr would otherwise cut the data short without an error.
    if (at + static_cast<size_t>(lish + li) > b.size()) throw Error{"image data past the end of the file"};
    im.data = b.substr(at + static_cast<size_t>(lish), static_cast<size_t>(li));
    at += static_cast<size_t>(lish + li);
    f.images.push_back(im);
  }
  for (const auto& [ldsh, ld] : len.des) {
    f.des.push_back({b.substr(at, static_cast<size_t>(ldsh)), b.substr(at + static_cast<size_t>(ldsh), static_cast<size_t>(ld))});
    at += static_cast<size_t>(ldsh + ld);
  }
  // Both versions end up as a 2.0 File, ready for write20.
  f.fhdr = "NITF02.00";
  return f;
}

int sample_bytes(const Image& im) {
  if (im.nbpp != 8 && im.nbpp != 16) throw Error{"samples of 8 or 16 bits expected"};
  return im.nbpp / 8;
}

}  // namespace

File read21(const std::string& bytes) {
  File f = read_any(bytes, true);
  // The DES of a 2.1 file have 2.1 security fields; they are not carried over.
  f.des.clear();
  return f;
}

File read20(const std::string& bytes) { return read_any(bytes, false); }

// Data in IMODE B run by block, band, pixel; P makes them block, pixel, band, and any other mode
// is laid out as band, block, pixel. With 2 blocks, 3 bands and 4 one-byte pixels a block, pixel 1
// of band 0 in block 1 moves from byte 13 to 15 for P, or to 5 for band sequential.
void set_imode(Image& im, char imode) {
  if (im.imode != 'B' || im.ic != "NC") throw Error{"an uncompressed IMODE B image expected"};
  const size_t sb = static_cast<size_t>(sample_bytes(im));
  const size_t nb = im.bands.size(), block = static_cast<size_t>(im.nppbh) * static_cast<size_t>(im.nppbv);
  const size_t blocks = static_cast<size_t>(im.nbpr) * static_cast<size_t>(im.nbpc);
  // The exact length keeps every offset computed below inside both buffers.
  if (im.data.size() != blocks * nb * block * sb) throw Error{"image data of unexpected length"};
  std::string out(im.data.size(), '\0');
  for (size_t k = 0; k < blocks; ++k)
    for (size_t t = 0; t < nb; ++t)
      for (size_t p = 0; p < block; ++p) {
        const size_t from = ((k * nb + t) * block + p) * sb;
        const size_t to = imode == 'P' ? ((k * block + p) * nb + t) * sb : ((t * blocks + k) * block + p) * sb;
        std::memcpy(&out[to], &im.data[from], sb);
      }
  im.data = out;
  im.imode = imode;
}

// Takes samples of whole bytes and packs them highest bit first with no gaps, not even between
// rows or blocks. Call set_imode before this, since it cannot move samples of, say, 12 bits.
void pack_bits(Image& im, int nbpp) {
  const size_t sb = static_cast<size_t>(sample_bytes(im));
  const size_t n = im.data.size() / sb;
  // Rounded up to whole bytes: 3 samples of 12 bits are 36 bits, hence 5 bytes, the last 4 bits
  // staying zero.
  std::string out((n * static_cast<size_t>(nbpp) + 7) / 8, '\0');
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = static_cast<uint8_t>(im.data[i * sb]);
    // 16-bit samples are stored high byte first.
    if (sb == 2) v = v << 8 | static_cast<uint8_t>(im.data[i * sb + 1]);
    if (v >> nbpp) throw Error{"a value does not fit the bits"};
    for (int b = 0; b < nbpp; ++b)
      if (v >> (nbpp - 1 - b) & 1) {
        // With 12 bits, the top bit of sample 1 is bit 12 of the stream, which is mask 0x08 in
        // byte 1.
        const size_t bit = i * static_cast<size_t>(nbpp) + static_cast<size_t>(b);
        out[bit / 8] = static_cast<char>(out[bit / 8] | 0x80 >> (bit % 8));
      }
  }
  im.data = out;
  im.nbpp = nbpp;
  // The significant bits may not outnumber the bits stored.
  if (im.abpp > nbpp) im.abpp = nbpp;
}

// Drops the absent blocks from all bands and puts a mask table in front of the rest. Block numbers
// count from 0; repeated numbers do no harm and numbers past the last block match nothing.
void mask_blocks(Image& im, const std::vector<int>& absent, std::optional<int> pad) {
  if (im.ic != "NC") throw Error{"an uncompressed image expected"};
  const size_t blocks = static_cast<size_t>(im.nbpr) * static_cast<size_t>(im.nbpc);
  // A table for each band (the offset of the band's data in each block), one table for images
  // interleaved by pixel.
  const size_t tables = im.imode == 'P' ? 1 : im.bands.size();
  const size_t piece = im.data.size() / (blocks * tables);
  // After pack_bits a block may end inside a byte, and such a block cannot be cut out or given a
  // byte offset.
  if (piece * blocks * tables != im.data.size()) throw Error{"blocks of whole bytes expected"};
  // Where the piece of band t of block k lies in the unmasked data.
  auto at = [&](size_t t, size_t k) { return im.imode == 'S' ? (t * blocks + k) * piece : (k * tables + t) * piece; };
  auto be = [](std::string& s, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string table;
  const int padbits = pad ? (im.nbpp > 8 ? 16 : 8) : 0;
  // The table's own length, which is where the image data start: 10 fixed bytes, the pad value and
  // 4 bytes an entry. Four blocks in three tables with an 8-bit pad give 10 + 1 + 48 = 59.
  const size_t head = 10 + static_cast<size_t>(padbits / 8) + 4 * blocks * tables;
  be(table, static_cast<uint32_t>(head), 4);
  // The size of one offset entry; it has to agree with the 4 bytes written for each entry in the
  // loop.
  be(table, 4, 2);
  be(table, 0, 2);
  be(table, static_cast<uint32_t>(padbits), 2);
  if (pad) be(table, static_cast<uint32_t>(*pad), padbits / 8);
  std::string kept;
  for (size_t t = 0; t < tables; ++t)
    for (size_t k = 0; k < blocks; ++k) {
      bool gone = false;
      for (int a : absent) gone = gone || static_cast<size_t>(a) == k;
      if (gone) {
        be(table, 0xFFFFFFFFu, 4);
      } else {
        // Offsets count from the end of the table, so the size is taken before the piece is added.
        // Pieces are kept in table order, which for IMODE B puts them band after band instead of
        // block after block.
        be(table, static_cast<uint32_t>(kept.size()), 4);
        kept += im.data.substr(at(t, k), piece);
      }
    }
  im.data = table + kept;
  // The new code also makes a second call throw, since the data now begin with a table.
  im.ic = "NM";
}

// ---- JPEG ------------------------------------------------------------------------------------------

namespace {

// Calls `segment(marker, start, length)` for each marker segment up to SOS (start of the marker,
// its whole length with the marker); returns the offset of SOS.
template <typename F>
size_t walk_markers(const std::string& j, F segment) {
  if (j.size() < 4 || static_cast<uint8_t>(j[0]) != 0xFF || static_cast<uint8_t>(j[1]) != 0xD8)
    throw Error{"not a JPEG stream"};
  size_t at = 2;
  while (at + 4 <= j.size()) {
    if (static_cast<uint8_t>(j[at]) != 0xFF) throw Error{"JPEG marker expected"};
    const uint8_t m = static_cast<uint8_t>(j[at + 1]);
    if (m == 0xDA) return at;
    // The stored length counts its own two bytes but not the marker, hence the 2 added below:
    // 0x0019 is 25, a segment of 27 bytes.
    const size_t len = static_cast<size_t>(static_cast<uint8_t>(j[at + 2]) << 8 | static_cast<uint8_t>(j[at + 3]));
    segment(m, at, len + 2);
    at += len + 2;
  }
  throw Error{"JPEG stream without SOS"};
}

}  // namespace

// Keeps the start marker, puts the APP6 segment right after it, copies each segment before SOS
// except the quantisation tables, and takes everything from SOS on unchanged. A decoder then has
// to get its tables from the level named in APP6.
std::string strip_quant_tables(const std::string& jpeg, int level) {
  std::string out = jpeg.substr(0, 2);
  // APP6 "NITF": version 2.0, IMODE B, one block, image of one 8-bit band, process 1, the
  // default table level.
  const uint8_t app6[] = {0xFF, 0xE6, 0x00, 0x19, 'N', 'I', 'T', 'F', 0, 0x02, 0x00, 'B', 0x00, 0x01, 0x00, 0x01,
                          0x00, 0x08, 0x00, 0x01, static_cast<uint8_t>(level), 0x00, 0x08, 0x01, 0x01, 0x00, 0x00};
  out.append(reinterpret_cast<const char*>(app6), sizeof app6);
  const size_t sos = walk_markers(jpeg, [&](uint8_t m, size_t at, size_t n) {
    // 0xDB is the marker of quantisation tables; one segment may hold several, and they all go
    // with it.
    if (m != 0xDB) out += jpeg.substr(at, n);
  });
  return out + jpeg.substr(sos);
}

// The results are written only when a C0 or C1 frame header stands before SOS; otherwise it throws
// and leaves them untouched.
void jpeg_size(const std::string& jpeg, int* width, int* height, int* components) {
  bool found = false;
  walk_markers(jpeg, [&](uint8_t m, size_t at, size_t) {
    if (m == 0xC0 || m == 0xC1) {
      // Offsets count from the marker: 2 bytes of marker, 2 of length and 1 of precision come
      // before the height at 5, the width at 7 and the component count at 9.
      auto u = [&](size_t i) { return static_cast<uint8_t>(jpeg[at + i]); };
      *height = u(5) << 8 | u(6);
      *width = u(7) << 8 | u(8);
      *components = u(9);
      found = true;
    }
  });
  if (!found) throw Error{"JPEG stream without a baseline frame header"};
}

std::string load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error{"cannot read " + path};
  std::stringstream s;
  // An empty file sets the fail state of the string stream here, but the result is still an empty
  // string and no error.
  s << in.rdbuf();
  return s.str();
}

void save(const std::string& path, const std::string& bytes) {
  // Binary mode keeps line-end bytes in the data from being translated, which would break the
  // lengths in the headers; an existing file is replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.good()) throw Error{"cannot write " + path};
}

}  // namespace nitffix

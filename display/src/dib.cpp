/*
 * Loads BMP files into a Dib whose block is the file without its 14-byte file header, checks the
 * header and decodes pixels to 0xRRGGBB words for drawing on a Device. dib_FromBytes hands the
 * block to parse, which reads the 40, 108 or 124-byte info header or the 12-byte core header,
 * checks size and bit count, and has uncompress rewrite run-length and bit-field pictures into the
 * plain layout. Drawing goes through draw, which decodes afresh for recolouring or reuses the
 * picture's kept decode via decodedFor, sized by decodeSize. dib_Cached keeps up to 16 pictures by
 * path, checked against file size and write time; the drw_ functions scale a box through the gdi
 * layer and draw on its current device.
 */
#include "display/dib.h"

#include "display/gdi.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>

namespace disp {

namespace {

constexpr std::size_t kFileHeader = 14;
// Largest width times height that parse accepts.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// Little-endian; the caller keeps at + 3 inside the block. The top byte is widened to 32 bits
// before the 24-bit shift.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Returns false so callers can write return fail(...); why may be null.
bool fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Expands a run-length stream of 8 or 4 bits a pixel (rows from the bottom
// up) into uncompressed rows of `stride` bytes. Pixels the stream places
// outside the picture are dropped; a stream that ends before its end mark
// with rows still missing is refused. Nothing is read past the stream.
bool expandRle(const std::uint8_t* s, std::size_t n, int bits, int width, int height, std::size_t stride,
               std::vector<std::uint8_t>& out) {
  // Zero-filled: pixels the stream skips with jumps or leaves out stay index 0.
  out.assign(stride * static_cast<std::size_t>(height), 0);
  long x = 0, y = 0;
  // x advances even when the pixel falls outside, so a run longer than its row loses the overflow.
  // At 4 bits an even x fills the high nibble: x = 3 sets the low nibble of byte 1.
  auto put = [&](unsigned v) {
    if (x >= 0 && x < width && y >= 0 && y < height) {
      std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * stride;
      if (bits == 8) {
        row[x] = static_cast<std::uint8_t>(v);
      } else {
        std::uint8_t& cell = row[x / 2];
        cell = x % 2 ? static_cast<std::uint8_t>((cell & 0xF0) | (v & 0x0F))
                     : static_cast<std::uint8_t>((cell & 0x0F) | (v & 0x0F) << 4);
      }
    }
    ++x;
  };
  std::size_t i = 0;
  // Codes come in byte pairs; a lone trailing byte is ignored.
  while (i + 2 <= n) {
    const unsigned a = s[i], b = s[i + 1];
    i += 2;
    if (a > 0) {
      // A run: one index (8 bits) or two alternating indices (4 bits).
      for (unsigned k = 0; k < a; ++k) put(bits == 8 ? b : (k % 2 ? b & 0x0F : b >> 4));
      continue;
    }
    switch (b) {
      case 0: x = 0; ++y; break;      // end of a row
      case 1: return true;            // end of the picture
      case 2:                         // a jump right and up
        if (i + 2 > n) return false;
        x += s[i];
        y += s[i + 1];
        i += 2;
        break;
      default: {                      // b indices as they are, padded to a word
        // Example: 5 indices at 4 bits take 3 bytes and skip 4; 3 indices at 8 bits take 3 and
        // skip 4, keeping the stream on an even offset.
        const std::size_t bytes = bits == 8 ? b : (b + 1) / 2;
        if (i + bytes > n) return false;
        for (unsigned k = 0; k < b; ++k) put(bits == 8 ? s[i + k] : (k % 2 ? s[i + k / 2] & 0x0F : s[i + k / 2] >> 4));
        i += bytes + (bytes % 2);
        break;
      }
    }
  }
  // No end mark: whole only when every row has come.
  return y >= height;
}

// Bit fields of one colour: the mask's lowest bit and its value range.
struct Field {
  unsigned shift = 0;
  std::uint32_t max = 0;
};
// Mask 0x7E0 gives shift 5 and max 0x3F; a zero mask leaves max 0, which channel reads as 0.
Field fieldOf(std::uint32_t mask) {
  Field f;
  if (!mask) return f;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++f.shift;
  }
  f.max = mask;
  return f;
}
std::uint8_t channel(std::uint32_t p, const Field& f, std::uint32_t mask) {
  if (!f.max) return 0;
  // Scales the field to 0..255 in 64 bits so a full 32-bit mask cannot overflow: a 6-bit green of
  // 32 gives 32 * 255 / 63 = 129.
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>((p & mask) >> f.shift) * 255 / f.max);
}

// A compressed picture made plain in its block: run-length rows expanded,
// bit-field pixels turned into 32-bit blue, green, red; the header then says
// so (no compression, the new bit count and size), so that drawing reads
// every picture alike.
bool uncompress(Dib& d, std::uint32_t compression, std::size_t hs, std::size_t tableBytes, std::string* why) {
  auto& b = d.block;
  // A 40-byte header is followed by the three masks of bit fields, then the table.
  const std::size_t tableAt = compression == 3 && hs == 40 ? hs + 12 : hs;
  std::size_t bitsAt = tableAt + tableBytes;
  std::vector<std::uint8_t> bits;
  if (compression == 1 || compression == 2) {
    // Run-length of 8 bits is accepted only at 8 bits a pixel, of 4 bits only at 4.
    if ((compression == 1) != (d.bitCount == 8) || (compression == 2) != (d.bitCount == 4))
      return fail(why, "run-length coding of another bit count");
    if (d.topDown) return fail(why, "run-length picture stored top-down");
    if (bitsAt > b.size()) return fail(why, "pixel data truncated");
    std::size_t n = b.size() - bitsAt;
    const std::uint32_t sizeImage = u32(b, 20);
    // A nonzero stored image size shorter than the remaining block bounds the stream.
    if (sizeImage != 0 && sizeImage < n) n = sizeImage;
    // Rows are padded to whole 4-byte words: width 5 at 4 bits is 20 bits, one word, 4 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(d.width) * d.bitCount + 31) / 32) * 4;
    if (!expandRle(b.data() + bitsAt, n, d.bitCount, d.width, d.height, stride, bits))
      return fail(why, "compressed data truncated");
  } else {
    if (d.bitCount != 16 && d.bitCount != 32) return fail(why, "bit fields of another bit count");
    // The three masks follow a 40-byte header, or lie inside a larger one.
    const std::size_t masksAt = 40;
    // The subtraction below is safe once bitsAt is known to lie inside the block.
    if (masksAt + 12 > b.size() || bitsAt > b.size()) return fail(why, "header truncated");
    const std::uint32_t mr = u32(b, masksAt), mg = u32(b, masksAt + 4), mb = u32(b, masksAt + 8);
    const Field fr = fieldOf(mr), fg = fieldOf(mg), fb = fieldOf(mb);
    const std::size_t bytesPer = std::size_t(d.bitCount / 8);
    const std::size_t inStride = ((static_cast<std::size_t>(d.width) * d.bitCount + 31) / 32) * 4;
    if (inStride * static_cast<std::size_t>(d.height) > b.size() - bitsAt) return fail(why, "pixel data truncated");
    const std::size_t outStride = static_cast<std::size_t>(d.width) * 4;
    // Output rows keep the input's row order; 4 bytes a pixel is already word-aligned, so this
    // stride is what parse will compute for 32 bits.
    bits.assign(outStride * static_cast<std::size_t>(d.height), 0);
    for (int row = 0; row < d.height; ++row) {
      const std::uint8_t* in = b.data() + bitsAt + inStride * static_cast<std::size_t>(row);
      std::uint8_t* out = bits.data() + outStride * static_cast<std::size_t>(row);
      for (int col = 0; col < d.width; ++col) {
        std::uint32_t p = 0;
        // The pixel's 2 or 4 bytes, least significant first.
        for (std::size_t k = 0; k < bytesPer; ++k) p |= std::uint32_t(in[std::size_t(col) * bytesPer + k]) << (8 * k);
        out[4 * col] = channel(p, fb, mb);
        out[4 * col + 1] = channel(p, fg, mg);
        out[4 * col + 2] = channel(p, fr, mr);
      }
    }
    d.bitCount = 32;
    // The header's bit count field now says 32, as d.bitCount does.
    b[14] = 32;
    b[15] = 0;
  }
  // Header, table (leaving out the 12 mask bytes after a 40-byte header) and pixels: the pixels
  // then start at header size plus table bytes, as parse computes. Compression becomes 0 and the
  // image size the pixels' length.
  std::vector<std::uint8_t> plain(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(hs));
  plain.insert(plain.end(), b.begin() + static_cast<std::ptrdiff_t>(tableAt),
               b.begin() + static_cast<std::ptrdiff_t>(tableAt + tableBytes));
  plain.insert(plain.end(), bits.begin(), bits.end());
  put32(plain, 16, 0);
  put32(plain, 20, static_cast<std::uint32_t>(bits.size()));
  b = std::move(plain);
  return true;
}

bool parse(Dib& d, std::string* why) {
  const auto& b = d.block;
  std::uint32_t stored = 0;  // the colour count the header gives (0: the full table)
  std::uint32_t compression = 0;
  if (b.size() < 12) return fail(why, "header truncated");
  std::uint32_t hs = u32(b, 0);
  if (hs == 40 || hs == 108 || hs == 124) {
    // Every field read below lies within the 40 bytes each of these headers has.
    if (b.size() < hs) return fail(why, "header truncated");
    d.infoHeader = true;
    auto w = static_cast<std::int32_t>(u32(b, 4));
    auto h = static_cast<std::int32_t>(u32(b, 8));
    d.bitCount = u16(b, 14);
    compression = u32(b, 16);
    // Plain, run-length (8 and 4 bits) and bit fields; JPEG and PNG inside a
    // BMP are not pictures of this program.
    if (compression > 3) return fail(why, "unsupported compression");
    std::uint32_t used = u32(b, 32);
    d.width = w;
    d.topDown = h < 0;
    // The one height whose negation overflows.
    if (h == INT32_MIN) return fail(why, "bad height");
    d.height = h < 0 ? -h : h;
    d.entrySize = 4;
    // Zero colours used means the full table for the bit count; more than 256 is refused.
    if (used != 0) {
      if (used > 256) return fail(why, "too many colours");
      d.colors = static_cast<int>(used);
    }
    stored = used;
  } else if (hs == 12) {
    d.infoHeader = false;
    d.width = u16(b, 4);
    d.height = u16(b, 6);
    d.bitCount = u16(b, 10);
    d.entrySize = 3;
  } else {
    return fail(why, "unknown header");
  }
  if (d.width <= 0 || d.height <= 0) return fail(why, "bad size");
  if (static_cast<long long>(d.width) * d.height > kMaxPixels) return fail(why, "picture too large");
  switch (d.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return fail(why, "unsupported bit count");
  }
  // For example, 4 bits give 16 entries; 16, 24 and 32 bits have no table unless the header counts
  // one.
  if (d.colors == 0 && d.bitCount <= 8) d.colors = 1 << d.bitCount;
  // The bits follow the table as stored, even where it holds more entries
  // than the bit count can index.
  const std::size_t tableEntries = stored != 0 ? stored : static_cast<std::size_t>(d.colors);
  // Example: 1 bit with 4 colours used reads pixels after 4 entries but indexes only 2.
  if (d.bitCount <= 8 && d.colors > (1 << d.bitCount)) d.colors = 1 << d.bitCount;
  // uncompress rebuilds the block and may change the bit count, so offset and stride are computed
  // only afterwards.
  if (compression != 0 && !uncompress(d, compression, hs, tableEntries * d.entrySize, why)) return false;
  d.bitsOffset = hs + tableEntries * d.entrySize;
  std::size_t stride = ((static_cast<std::size_t>(d.width) * d.bitCount + 31) / 32) * 4;
  // Compared against what remains after the offset, so a huge stride times height cannot wrap past
  // the check.
  if (d.bitsOffset > b.size() || stride * static_cast<std::size_t>(d.height) > b.size() - d.bitsOffset)
    return fail(why, "pixel data truncated");
  return true;
}

// Table entries are stored blue, green, red, starting after the header whose size is the block's
// first word; an index outside the table gives black.
std::uint32_t tableColor(const Dib& d, int index, const Rgb* from, const Rgb* to) {
  if (index < 0 || index >= d.colors) return 0;
  std::size_t at = u32(d.block, 0) + static_cast<std::size_t>(index) * d.entrySize;
  Rgb c{d.block[at + 2], d.block[at + 1], d.block[at]};
  if (from && to && c == *from) c = *to;
  return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

// Decodes into outW x outH pixels, sampling the picture (nearest pixel) when
// that is smaller than the picture.
std::vector<std::uint32_t> decode(const Dib& d, int outW, int outH, const Rgb* from = nullptr,
                                  const Rgb* to = nullptr) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(outW) * outH);
  std::size_t stride = ((static_cast<std::size_t>(d.width) * d.bitCount + 31) / 32) * 4;
  // Only the first table entry equal to `from` is replaced.
  int replaceIndex = -1;
  // Replacement is only for info-header pictures.
  if (from && to && d.infoHeader) {
    for (int i = 0; i < d.colors; ++i) {
      std::size_t at = u32(d.block, 0) + static_cast<std::size_t>(i) * d.entrySize;
      if (Rgb{d.block[at + 2], d.block[at + 1], d.block[at]} == *from) {
        replaceIndex = i;
        break;
      }
    }
  }
  std::vector<std::uint32_t> table(static_cast<std::size_t>(d.colors));
  for (int i = 0; i < d.colors; ++i)
    table[static_cast<std::size_t>(i)] =
        tableColor(d, i, i == replaceIndex ? from : nullptr, i == replaceIndex ? to : nullptr);
  // An index beyond the table, as 200 in a 16-colour picture, gives black.
  auto lookup = [&](int idx) { return idx < d.colors ? table[static_cast<std::size_t>(idx)] : 0u; };
  std::vector<int> cols(static_cast<std::size_t>(outW));
  // Nearest pixel: picture width 100 into 40 columns maps column 39 to 39 * 100 / 40 = 97.
  for (int c = 0; c < outW; ++c)
    cols[static_cast<std::size_t>(c)] = static_cast<int>(static_cast<long long>(c) * d.width / outW);
  for (int row = 0; row < outH; ++row) {
    const int pictureRow = static_cast<int>(static_cast<long long>(row) * d.height / outH);
    // Bottom-up pictures store their top row last.
    int srcRow = d.topDown ? pictureRow : d.height - 1 - pictureRow;
    const std::uint8_t* line = d.block.data() + d.bitsOffset + stride * static_cast<std::size_t>(srcRow);
    std::uint32_t* dst = out.data() + static_cast<std::size_t>(row) * outW;
    for (int c = 0; c < outW; ++c) {
      const int col = cols[static_cast<std::size_t>(c)];
      std::uint32_t v = 0;
      switch (d.bitCount) {
        // The leftmost pixel is the byte's highest bit, or its high nibble at 4 bits.
        case 1: v = lookup((line[col / 8] >> (7 - col % 8)) & 1); break;
        case 4: v = lookup((line[col / 2] >> (col % 2 ? 0 : 4)) & 0xF); break;
        case 8: v = lookup(line[col]); break;
        case 16: {
          // 16 bits without bit fields are 5-5-5 with the top bit ignored; 31 becomes 255.
          unsigned p = line[2 * col] | line[2 * col + 1] << 8;
          unsigned r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
          v = (r * 255 / 31) << 16 | (g * 255 / 31) << 8 | (b * 255 / 31);
          break;
        }
        // Stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
        case 24: v = std::uint32_t(line[3 * col + 2]) << 16 | line[3 * col + 1] << 8 | line[3 * col]; break;
        case 32: v = std::uint32_t(line[4 * col + 2]) << 16 | line[4 * col + 1] << 8 | line[4 * col]; break;
      }
      dst[c] = v;
    }
  }
  return out;
}

// The decode size for a target of w x h device pixels: never more than the
// picture has, nor than the target shows, nor than the decode cap.
void decodeSize(const Dib& d, int w, int h, int& outW, int& outH) {
  // A picture of 200 x 100 for a target of 50 x 300 decodes at 50 x 100; parse guarantees both
  // sides are at least 1.
  outW = std::clamp(w, 1, d.width);
  outH = std::clamp(h, 1, d.height);
  const long long n = static_cast<long long>(outW) * outH;
  if (n > kDibDecodeCap) {
    // Both sides shrink by one factor, keeping the aspect: four times the cap gives 0.5, halving
    // each.
    const double f = std::sqrt(static_cast<double>(kDibDecodeCap) / static_cast<double>(n));
    outW = std::max(1, static_cast<int>(outW * f));
    outH = std::max(1, static_cast<int>(outH * f));
  }
}

// The picture's pixels for a target, decoded again only when the kept decode
// is smaller than the target needs.
const std::vector<std::uint32_t>& decodedFor(Dib& d, int w, int h) {
  int outW = 0, outH = 0;
  decodeSize(d, w, h, outW, outH);
  // The kept decode only grows, each side to the larger of old and needed: kept 100 x 50 and
  // needed 80 x 80 give 100 x 80. A larger kept decode is reused, and drawBitmap stretches it to
  // the box.
  if (d.decoded.empty() || d.decodedW < outW || d.decodedH < outH) {
    d.decodedW = std::max(outW, d.decoded.empty() ? 0 : d.decodedW);
    d.decodedH = std::max(outH, d.decoded.empty() ? 0 : d.decodedH);
    decodeSize(d, d.decodedW, d.decodedH, d.decodedW, d.decodedH);
    d.decoded = decode(d, d.decodedW, d.decodedH);
  }
  return d.decoded;
}

int draw(Device* dc, DibHandle p, int x, int y, int w, int h, std::uint32_t rop, const Rgb* transparent,
         const Rgb* from = nullptr, const Rgb* to = nullptr) {
  // 1 when drawn; 0 without a device, a picture or a box with area.
  if (!dc || !p || w <= 0 || h <= 0) return 0;
  // Recoloured pixels are decoded for this call only and never enter the kept decode that plain
  // draws reuse.
  if (from && to) {
    int outW = 0, outH = 0;
    decodeSize(*p, w, h, outW, outH);
    auto px = decode(*p, outW, outH, from, to);
    dc->drawBitmap(x, y, w, h, outW, outH, px.data(), rop, transparent);
    return 1;
  }
  const auto& px = decodedFor(*p, w, h);
  dc->drawBitmap(x, y, w, h, p->decodedW, p->decodedH, px.data(), rop, transparent);
  return 1;
}

} // namespace

DibHandle dib_FromBytes(const std::vector<std::uint8_t>& file, std::string* why) {
  if (file.size() < kFileHeader || file[0] != 'B' || file[1] != 'M') {
    fail(why, "not a BMP file");
    return nullptr;
  }
  // The caller owns the new picture and frees it with dib_Free.
  auto d = new Dib;
  d->block.assign(file.begin() + kFileHeader, file.end());
  if (!parse(*d, why)) {
    delete d;
    return nullptr;
  }
  return d;
}

DibHandle dib_LoadFile(const std::string& path, std::string* why) {
  std::string data;
  std::string real = plat::path::resolveExisting(path);
  if (real.empty() || !plat::path::readFile(real, data)) {
    fail(why, "file not found");
    return nullptr;
  }
  return dib_FromBytes(std::vector<std::uint8_t>(data.begin(), data.end()), why);
}

void dib_Free(DibHandle* picture) {
  if (!picture || !*picture) return;
  delete *picture;
  *picture = nullptr;
}

bool dib_GetSize(DibHandle p, int* width, int* height) {
  if (!p) return false;
  if (width) *width = p->width;
  if (height) *height = p->height;
  return true;
}

// A full-size decode, top row first, not kept in the picture.
std::vector<std::uint32_t> dib_Pixels(DibHandle p) {
  return p ? decode(*p, p->width, p->height) : std::vector<std::uint32_t>{};
}

namespace {
struct CacheEntry {
  std::string path;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  std::unique_ptr<Dib> picture;
};
constexpr std::size_t kCacheEntries = 16;
std::list<CacheEntry>& cache() {
  static std::list<CacheEntry> c;
  return c;
}
} // namespace

DibHandle dib_Cached(const std::string& path) {
  std::error_code ec;
  const std::string real = plat::path::resolveExisting(path);
  if (real.empty()) return nullptr;
  const auto size = std::filesystem::file_size(real, ec);
  if (ec) return nullptr;
  const auto time = std::filesystem::last_write_time(real, ec);
  if (ec) return nullptr;
  auto& c = cache();
  for (auto it = c.begin(); it != c.end(); ++it) {
    // Entries match the path as passed; one whose size or write time changed is dropped and the
    // file loaded again.
    if (it->path != path) continue;
    if (it->size == size && it->time == time) {
      // Splicing keeps the iterator valid, so the returned pointer is the moved entry's.
      c.splice(c.begin(), c, it);  // most recent first
      return it->picture.get();
    }
    c.erase(it);
    break;
  }
  DibHandle p = dib_LoadFile(real);
  if (!p) return nullptr;
  c.push_front(CacheEntry{path, size, time, std::unique_ptr<Dib>(p)});
  // The least recent entry goes. A handle from dib_Cached belongs to the cache: it is deleted on
  // eviction, when its file changes, or on dib_ClearCache.
  if (c.size() > kCacheEntries) c.pop_back();
  return p;
}

DibHandle dib_CachedIn(const std::string& dir, const std::string& name) {
  // An empty directory or name, or no file found, gives null.
  if (dir.empty() || name.empty()) return nullptr;
  const std::string path = plat::path::findByShortAlias(dir, name);
  return path.empty() ? nullptr : dib_Cached(path);
}

void dib_ClearCache() { cache().clear(); }

int dib_Draw(Device* dc, DibHandle p, int x, int y, int w, int h) { return draw(dc, p, x, y, w, h, kSrcCopy, nullptr); }
int dib_DrawStretched(Device* dc, DibHandle p, int x, int y, int w, int h, std::uint32_t rop) {
  return draw(dc, p, x, y, w, h, rop, nullptr);
}
int dib_DrawTransparent(Device* dc, DibHandle p, int x, int y, int w, int h, Rgb transparent) {
  return draw(dc, p, x, y, w, h, kSrcCopy, &transparent);
}
int dib_DrawWithPalette(Device* dc, DibHandle p, int x, int y, int w, int h, Rgb from, Rgb to) {
  return draw(dc, p, x, y, w, h, kSrcCopy, nullptr, &from, &to);
}

namespace {
std::unique_ptr<DibPalette>& paletteSlot() {
  static std::unique_ptr<DibPalette> slot;
  return slot;
}
} // namespace

// One process-wide palette, stored as a copy; dib_Instance is null until set and after a clear.
void dib_SetInstance(const DibPalette& palette) { paletteSlot() = std::make_unique<DibPalette>(palette); }
void dib_ClearInstance() { paletteSlot().reset(); }
const DibPalette* dib_Instance() { return paletteSlot().get(); }

namespace {
bool g_dibModule = false;
// Position and size alike go through the gdi layer's x and y scales.
void scaleBox(int& x, int& y, int& w, int& h) {
  x = gdi_ScaleX(x);
  w = gdi_ScaleX(w);
  y = gdi_ScaleY(y);
  h = gdi_ScaleY(h);
}
} // namespace

// Starts with no palette set; always reports success.
int drw_InitDibModule() {
  dib_ClearInstance();
  g_dibModule = true;
  return 1;
}
void drw_ExitDibModule() {
  dib_ClearInstance();
  g_dibModule = false;
}
DibHandle drw_LoadDib(const std::string& path) { return dib_LoadFile(path); }
void drw_FreeDib(DibHandle p) { dib_Free(&p); }
int drw_DrawDib(DibHandle p, int x, int y, int w, int h) {
  scaleBox(x, y, w, h);
  // With no current window the device is null and nothing is drawn (0).
  return dib_Draw(gdi_CurrentWindow() ? gdi_CurrentDevice() : nullptr, p, x, y, w, h);
}
int drw_DrawDibB(DibHandle p, int x, int y, int w, int h, std::uint32_t rop) {
  scaleBox(x, y, w, h);
  return dib_DrawStretched(gdi_CurrentWindow() ? gdi_CurrentDevice() : nullptr, p, x, y, w, h, rop);
}
int drw_DrawDibC(DibHandle p, int x, int y, int w, int h, Rgb transparent) {
  scaleBox(x, y, w, h);
  return dib_DrawTransparent(gdi_CurrentWindow() ? gdi_CurrentDevice() : nullptr, p, x, y, w, h, transparent);
}
int drw_DrawDibRecolored(DibHandle p, int x, int y, int w, int h, Rgb from, Rgb to) {
  scaleBox(x, y, w, h);
  return dib_DrawWithPalette(gdi_CurrentWindow() ? gdi_CurrentDevice() : nullptr, p, x, y, w, h, from, to);
}
bool drw_GetDibSize(DibHandle p, int* width, int* height) { return dib_GetSize(p, width, height); }

} // namespace disp

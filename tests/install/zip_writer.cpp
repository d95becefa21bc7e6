/*
 * Builds zip archives in memory for tests. Each entry's data is compressed with zlib, bzip2 or
 * zstd, or taken ready-packed. The loop appends a local header and the data to one buffer and a
 * matching central record to another; each central record holds the offset of its local header.
 * The directory is then appended after the data, followed by a Zip64 end record and locator when
 * the entries exceed 65535, and last the plain end record. A small byte builder writes every field
 * little-endian. zeros_entry makes large deflated entries by repeating one compressed block.
 */
#include "zip_writer.h"

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace ambrook::testing {
namespace {

// Raw deflate of `data`, ended by `flush`: Z_FINISH for a whole stream, Z_FULL_FLUSH for a
// block that ends on a byte and forgets the history, so that the same block may follow it.
std::string deflate_raw(const std::string& data, int flush = Z_FINISH) {
  // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
  z_stream stream{};
  // Negative window bits give raw deflate, without the zlib header and trailer, which is the form
  // zip entries store.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound gives enough room for one deflate call to take all the input. The buffer is cut
  // to total_out afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // One call does all the work. Z_FINISH must answer Z_STREAM_END, and a flush answers Z_OK.
  int result = deflate(&stream, flush);
  out.resize(stream.total_out);
  // The stream is released before the result is checked, so a throw does not leak it.
  deflateEnd(&stream);
  if (result != (flush == Z_FINISH ? Z_STREAM_END : Z_OK)) throw std::runtime_error("deflate");
  return out;
}

std::string bzip2(const std::string& data) {
  // Room for the worst case: bzip2 output is at most 1% plus 600 bytes larger than its input.
  std::string out(data.size() + data.size() / 100 + 600, '\0');
  auto length = static_cast<unsigned>(out.size());
  // Block size 9, no verbose output, and work factor 0 for the library's default. length goes in
  // as the room and comes back as the bytes written.
  if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.data()),
                               static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK) {
    throw std::runtime_error("BZ2_bzBuffToBuffCompress");
  }
  out.resize(length);
  return out;
}

std::string zstd(const std::string& data) {
  // ZSTD_compressBound gives the worst-case size, so compression at level 3 cannot run out of
  // room.
  std::string out(ZSTD_compressBound(data.size()), '\0');
  std::size_t length = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
  // ZSTD_compress returns errors encoded as sizes, so the result must be tested before it is used
  // as a length.
  if (ZSTD_isError(length)) throw std::runtime_error("ZSTD_compress");
  out.resize(length);
  return out;
}

// Stored data is returned as is. A value outside the four enumerators falls out of the switch to
// the throw.
std::string compress(const ZipEntry& entry) {
  switch (entry.method) {
    case ZipMethod::kStored:
      return entry.data;
    case ZipMethod::kDeflate:
      return deflate_raw(entry.data);
    case ZipMethod::kBzip2:
      return bzip2(entry.data);
    case ZipMethod::kZstd:
      return zstd(entry.data);
  }
  throw std::runtime_error("unknown method");
}

// Appends integers little-endian and raw text to a growing byte vector. size() is cut to 32 bits
// because zip fields store offsets in 32 bits.
class Bytes {
 public:
  void u16(std::uint32_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    // Low half first keeps the 32-bit value little-endian.
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void text(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(out_.size()); }
  // Moves the bytes out, so the caller gets the buffer without a copy.
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

}  // namespace

ZipEntry zeros_entry(std::string name, std::uint32_t mebibytes) {
  const std::string mebibyte(1u << 20, '\0');
  // Z_FULL_FLUSH ends the block on a byte boundary, leaves its final bit unset and resets the
  // history. Copies of the block can therefore follow one another and each decodes to 1 MiB of
  // zeros.
  const std::string block = deflate_raw(mebibyte, Z_FULL_FLUSH);

  ZipEntry entry(std::move(name), "", ZipMethod::kDeflate);
  std::string packed;
  // crc32 with no data gives the starting CRC value.
  uLong crc = crc32(0, nullptr, 0);
  for (std::uint32_t i = 0; i < mebibytes; ++i) {
    packed += block;
    // The CRC is updated once per mebibyte over the same buffer, which gives the CRC of the whole
    // content without building it.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(mebibyte.data()),
                static_cast<uInt>(mebibyte.size()));
  }
  // The final bit comes only from this last block, so the stream ends right after the repeated
  // blocks.
  packed += std::string("\x03\x00", 2);  // the final, empty block
  entry.packed = std::move(packed);
  // The uncompressed size in bytes: 3 mebibytes gives 3 << 20 = 3145728.
  entry.size = mebibytes << 20;
  entry.crc = static_cast<std::uint32_t>(crc);
  return entry;
}

std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
  // zip collects local headers and data, and central collects directory records. They are joined
  // only after the loop.
  Bytes zip;
  Bytes central;
  for (const ZipEntry& entry : entries) {
    // A ready-packed body, as zeros_entry gives, skips compression.
    std::string packed = entry.packed ? *entry.packed : compress(entry);
    // The CRC is of the uncompressed data unless the entry gives one. zeros_entry's data is empty,
    // so it must give one.
    std::uint32_t crc = entry.crc.value_or(
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                         static_cast<uInt>(entry.data.size()))));
    // raw_method lets a test write a method number that has no ZipMethod value.
    std::uint16_t method = entry.raw_method.value_or(static_cast<std::uint16_t>(entry.method));
    // The version needed to extract is 63 for zstd entries and 46 for all others.
    std::uint16_t needed = entry.method == ZipMethod::kZstd ? 63 : 46;
    // Taken before the local header is written, so the central record points at that header's
    // signature.
    std::uint32_t offset = zip.size();
    // Writes the fields that the local header and the central record share, from the version
    // needed through the extra field length, so that both always agree.
    auto header = [&](Bytes& out) {
      out.u16(needed);
      out.u16(entry.flags);
      out.u16(method);
      out.u16(0);       // time
      out.u16(0x5A21);  // date
      out.u32(crc);
      out.u32(static_cast<std::uint32_t>(packed.size()));
      // A size override lets an entry claim more uncompressed bytes than its data holds, as
      // zeros_entry needs.
      out.u32(entry.size.value_or(static_cast<std::uint32_t>(entry.data.size())));
      out.u16(static_cast<std::uint32_t>(entry.name.size()));
      out.u16(0);  // extra field
    };
    // Local file header signature.
    zip.u32(0x04034b50);
    header(zip);
    zip.text(entry.name);
    zip.text(packed);

    // Central directory record signature.
    central.u32(0x02014b50);
    central.u16(0x031E);  // made by: Unix
    header(central);
    central.u16(0);  // comment
    central.u16(0);  // disk
    central.u16(0);  // internal attributes
    // A name ending in '/' marks a folder. An empty name is a file.
    bool folder = !entry.name.empty() && entry.name.back() == '/';
    // The default mode is 040755 for a folder and 0100644 for a file, unless the entry gives one,
    // as link_entry does.
    const std::uint32_t mode = entry.unix_mode.value_or(folder ? 040755u : 0100644u);
    // The Unix mode goes in the upper 16 bits and the MS-DOS folder bit 0x10 in the low bits. A
    // file gets 0100644 << 16 = 0x81A40000, and a folder 0x41ED0010.
    central.u32((mode << 16) | (folder ? 0x10u : 0u));
    central.u32(offset);
    central.text(entry.name);
  }
  // The local part ends here, so its size is the offset where the directory starts.
  std::uint32_t central_offset = zip.size();
  std::vector<std::uint8_t> directory = central.take();
  std::vector<std::uint8_t> out = zip.take();
  out.insert(out.end(), directory.begin(), directory.end());
  Bytes end;
  // More entries than the end record can count: the Zip64 end record and its locator hold them.
  const bool zip64 = entries.size() > 0xFFFF;
  if (zip64) {
    // The Zip64 record goes right after the directory, and the locator must give its offset.
    const auto record_offset = static_cast<std::uint32_t>(out.size());
    end.u32(0x06064b50);
    // The record is 56 bytes. The size field counts them without its first 12 bytes (signature and
    // this field), hence 44.
    end.u32(44);  // size of the rest of the record
    end.u32(0);   // upper halves of the 64-bit numbers below
    // Version made by and version needed, both 45.
    end.u16(45);
    end.u16(45);
    // Number of this disk and of the disk where the directory starts, both 0.
    end.u32(0);
    end.u32(0);
    // Entries on this disk and entries in total, each a 64-bit value written as low then high 32
    // bits.
    end.u32(static_cast<std::uint32_t>(entries.size()));
    end.u32(0);
    end.u32(static_cast<std::uint32_t>(entries.size()));
    end.u32(0);
    // Directory size and directory offset, also 64-bit.
    end.u32(static_cast<std::uint32_t>(directory.size()));
    end.u32(0);
    end.u32(central_offset);
    end.u32(0);
    // The Zip64 locator: the disk with the Zip64 record (0), the record's 64-bit offset, then a
    // total of 1 disk.
    end.u32(0x07064b50);
    end.u32(0);
    end.u32(record_offset);
    end.u32(0);
    end.u32(1);
  }
  // 0xFFFF in the end record tells readers to take the counts from the Zip64 record.
  const std::uint32_t counted = zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries.size());
  end.u32(0x06054b50);
  end.u16(0);
  end.u16(0);
  end.u16(counted);
  end.u16(counted);
  // Directory size and offset in 32 bits, the same values a Zip64 archive also writes there.
  end.u32(static_cast<std::uint32_t>(directory.size()));
  end.u32(central_offset);
  // A zero comment length makes the end record the last 22 bytes, as the tests assume.
  end.u16(0);
  std::vector<std::uint8_t> tail = end.take();
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace ambrook::testing

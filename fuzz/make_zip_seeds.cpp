// Writes the seed archives of fuzz_unpack_zip into the folder given as the argument: small zip
// archives, made by the tests' zip writer, for each path through the unpacking.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "zip_writer.h"

namespace {

using ambrook::testing::kZipEncrypted;
using ambrook::testing::kZipUtf8Name;
using ambrook::testing::make_zip;
using ambrook::testing::ZipEntry;
using ambrook::testing::ZipMethod;

// One seed archive: name gives its file name, NAME.zip, and make_zip writes entries in their
// listed order.
struct Seed {
  const char* name;
  std::vector<ZipEntry> entries;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_zip_seeds FOLDER\n");
    return 2;
  }
  // Repeated lines, so the compressing methods below have matching content to shorten.
  const std::string text = "line 1\nline 2\nline 2\nline 2\n";
  // Each seed's name states the case it covers. "empty" has no entries at all, "climbing" follows
  // a plain entry with one whose path ends one level above the root, and "file_then_folder" makes
  // a a file, then lists a folder below it.
  const std::vector<Seed> seeds = {
      {"bundle",
       {{"Vornix.ofx.bundle/", "", ZipMethod::kStored},
        {"Vornix.ofx.bundle/Contents/", "", ZipMethod::kStored},
        {"Vornix.ofx.bundle/Contents/Info.plist", "<plist>1.2.0</plist>"},
        {"Vornix.ofx.bundle/Contents/version.txt", "1.2.0\n", ZipMethod::kStored}}},
      {"methods",
       {{"stored", text, ZipMethod::kStored},
        {"deflate", text, ZipMethod::kDeflate},
        {"bzip2", text, ZipMethod::kBzip2},
        {"zstd", text, ZipMethod::kZstd},
        {"empty", "", ZipMethod::kDeflate}}},
      {"names",
       {{"a/b/c", "file first"},
        {"a\\b\\", "", ZipMethod::kStored},
        {"/x//y", "rooted", ZipMethod::kStored},
        {"p/../q", "q", ZipMethod::kStored},
        {"\x82t\xE9.txt", "cp437", ZipMethod::kStored},
        {"caf\xC3\xA9.txt", "utf-8", ZipMethod::kStored, kZipUtf8Name}}},
      {"empty", {}},
      {"climbing", {{"ok", "ok", ZipMethod::kStored}, {"a/../../x", "out", ZipMethod::kStored}}},
      {"drive", {{"C:/x", "out", ZipMethod::kStored}}},
      {"encrypted", {{"a", "secret", ZipMethod::kStored, kZipEncrypted}}},
      {"unknown_method", {{"a", "data", ZipMethod::kStored, 0, std::nullopt, 97}}},
      {"bad_utf8_name", {{"a/\xFF", "data", ZipMethod::kStored, kZipUtf8Name}}},
      {"bad_crc", {{"a", text, ZipMethod::kDeflate, 0, 0x12345678}}},
      {"file_then_folder", {{"a", "x", ZipMethod::kStored}, {"a/b/", "", ZipMethod::kStored}}},
  };
  // Writes FOLDER/bundle.zip, FOLDER/methods.zip and so on. FOLDER must already exist, since
  // nothing here makes it.
  for (const Seed& seed : seeds) {
    const std::vector<std::uint8_t> bytes = make_zip(seed.entries);
    std::ofstream out(std::string(argv[1]) + "/" + seed.name + ".zip", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A path that cannot be opened leaves the stream failed, so it is caught here too. The first
    // failure ends the run with 1, and earlier seeds stay written.
    if (!out) {
      std::fprintf(stderr, "make_zip_seeds: cannot write %s\n", seed.name);
      return 1;
    }
  }
  return 0;
}

// bench-make-fixtures: the benchmark's inputs, the same bytes for the same seed.
//   zip OUT.zip deflate|zstd FILES BYTES SEED  a plug-in archive: "Vornix.ofx.bundle" at the top,
//                                              FILES files holding BYTES bytes in all; prints
//                                              "files folders bytes" of the bundle's tree
//   text OUT BYTES SEED                        a UTF-8 text of BYTES bytes in lines of words
//   manifest OUT ENTRIES SEED                  an OFX-versions.json with ENTRIES versions
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zip_writer.h"

namespace {

using ambrook::testing::ZipEntry;
using ambrook::testing::ZipMethod;

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Each call advances the state by a fixed step and mixes the result, so output depends only on
  // the seed and the number of calls so far; one draw more or less anywhere changes every later
  // fixture byte.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, bound).
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  // Keeps the top 53 bits of a draw and divides by 2^53, which gives a double in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

 private:
  std::uint64_t state_;
};

// Thirty-two words. below(std::size(kWords)) picks one per draw for the word blocks, the text
// fixture and the manifest changelogs.
constexpr std::string_view kWords[] = {
    "frame",  "pixel", "colour", "grade",    "node",   "shader", "kernel", "lut",
    "gamma",  "curve", "luma",   "chroma",   "blur",   "grain",  "mask",   "matte",
    "render", "clip",  "track",  "timeline", "offset", "gain",   "lift",   "vector",
    "sample", "float", "half",   "linear",   "log",    "cube",   "plane",  "alpha"};

// Content that packs to about two thirds of its size, like a plug-in's mix of
// machine code, tables and text: blocks of noise among blocks of words.
std::string file_content(Random& random, std::size_t size) {
  constexpr std::size_t kBlock = 1024;
  std::string out;
  out.reserve(size + kBlock);
  while (out.size() < size) {
    // About 56 blocks in 100 are noise: 1024 bytes from 128 raw 64-bit draws. The rest are words,
    // each followed by a space or, one time in twelve, a line break, until the block holds at
    // least 1024 bytes.
    if (random.unit() < 0.56) {
      for (std::size_t i = 0; i < kBlock; i += 8) {
        std::uint64_t bits = random.next();
        out.append(reinterpret_cast<const char*>(&bits), 8);
      }
    } else {
      std::size_t end = out.size() + kBlock;
      while (out.size() < end) {
        out += kWords[random.below(std::size(kWords))];
        out += random.below(12) == 0 ? '\n' : ' ';
      }
    }
  }
  // The last block may run past size; cutting it back gives exactly size bytes.
  out.resize(size);
  return out;
}

// File sizes spread over three orders of magnitude, adding up to `total`.
std::vector<std::size_t> file_sizes(Random& random, std::size_t files, std::size_t total) {
  std::vector<double> weights(files);
  for (double& w : weights) w = std::exp(random.unit() * 6.9);  // 1 to 1000
  double sum = 0;
  for (double w : weights) sum += w;
  std::vector<std::size_t> sizes(files);
  std::size_t given = 0;
  for (std::size_t i = 0; i < files; ++i) {
    sizes[i] = static_cast<std::size_t>(weights[i] / sum * static_cast<double>(total));
    given += sizes[i];
  }
  // Truncating each share leaves the sum short by less than one byte per file, and the first file
  // takes that shortfall so the sizes add up to total exactly. For example, total 10 over three
  // equal weights gives 3, 3, 3, and then the first becomes 4.
  sizes[0] += total - given;
  return sizes;
}

int make_zip_fixture(const std::string& out_path, std::string_view method_name, std::size_t files,
                     std::size_t total, std::uint64_t seed) {
  // Anything but "zstd" first maps to deflate. A name that is neither is then refused before any
  // draw.
  ZipMethod method = method_name == "zstd" ? ZipMethod::kZstd : ZipMethod::kDeflate;
  if (method_name != "zstd" && method_name != "deflate") {
    std::fputs("bench-make-fixtures: the method is deflate or zstd\n", stderr);
    return 2;
  }
  Random random(seed);
  std::vector<std::size_t> sizes = file_sizes(random, files, total);
  const std::string root = "Vornix.ofx.bundle/";
  std::vector<std::string> names = {"Contents/Info.plist", "Contents/Linux-x86-64/Vornix.ofx"};
  // About 40 files a folder, two levels below Contents/Resources.
  const std::size_t folders = std::max<std::size_t>(1, files / 40);
  // The two fixed names fill the first slots, and each later file draws a folder index. With 400
  // files there are 10 folders, and file 12 drawn into folder 7 becomes
  // "Contents/Resources/set07/part007/file00012.bin".
  for (std::size_t i = names.size(); i < files; ++i) {
    std::size_t folder = random.below(folders);
    names.push_back(
        fmt::format("Contents/Resources/set{:02}/part{:03}/file{:05}.bin", folder % 25, folder, i));
  }
  names.resize(files);

  std::vector<ZipEntry> entries;
  std::set<std::string> made;
  // Adds one stored, empty entry for each folder prefix of a name, under the root, the first time
  // that prefix is seen. Each folder then comes once and before its files; for example,
  // "Contents/Info.plist" adds "Vornix.ofx.bundle/Contents/".
  auto add_folders = [&](const std::string& name) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      std::string folder = root + name.substr(0, slash + 1);
      if (made.insert(folder).second) entries.emplace_back(folder, "", ZipMethod::kStored);
    }
  };
  // The root goes in first and stays outside made, which is why the printed folder count adds one.
  entries.emplace_back(root, "", ZipMethod::kStored);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < files; ++i) {
    add_folders(names[i]);
    // The first file is Info.plist: a fixed plist carrying 1.0.0, followed by sizes[0] bytes of
    // content. The bundle therefore holds total plus the plist's length, and bytes counts both.
    std::string data = i == 0 ? fmt::format(
                                    "<plist><dict><key>CFBundleShortVersionString</key>"
                                    "<string>1.0.0</string></dict></plist>\n{}",
                                    file_content(random, sizes[0]))
                              : file_content(random, sizes[i]);
    bytes += data.size();
    entries.emplace_back(root + names[i], std::move(data), method);
  }
  std::vector<std::uint8_t> zip = ambrook::testing::make_zip(entries);
  std::ofstream out(out_path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "bench-make-fixtures: cannot write %s\n", out_path.c_str());
    return 1;
  }
  // The bundle's tree: its files, its folders (the bundle itself included), its bytes.
  std::printf("%zu %zu %zu\n", files, made.size() + 1, bytes);
  return 0;
}

int make_text(const std::string& out_path, std::size_t size, std::uint64_t seed) {
  Random random(seed);
  constexpr std::string_view kOthers[] = {"Farbe", "\xC3\xA9talonnage", "\xE6\xBC\xA2\xE5\xAD\x97",
                                          "\xCE\xB3\xCE\xAC\xCE\xBC\xCE\xBC\xCE\xB1"};
  std::string text;
  text.reserve(size + 64);
  while (text.size() < size) {
    // One word in twenty comes from kOthers, the rest from kWords.
    text += random.below(20) == 0 ? kOthers[random.below(std::size(kOthers))]
                                  : kWords[random.below(std::size(kWords))];
    text += random.below(12) == 0 ? '\n' : ' ';
  }
  text.resize(size);
  // Cut no UTF-8 sequence in two.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80) != 0) text.pop_back();
  std::ofstream out(out_path, std::ios::binary);
  out << text;
  return out.flush() ? 0 : 1;
}

int make_manifest(const std::string& out_path, std::size_t count, std::uint64_t seed) {
  Random random(seed);
  nlohmann::json versions = nlohmann::json::array();
  for (std::size_t i = 0; i < count; ++i) {
    // Built from the index alone, so no two versions repeat: entry 1234 is "1.23.4" (1234 / 1000,
    // 123 % 100, 1234 % 10).
    std::string version = fmt::format("{}.{}.{}", i / 1000, i / 10 % 100, i % 10);
    nlohmann::json entry = {
        {"version", version},
        {"changelog", fmt::format("{} {} and {} fixes", kWords[random.below(std::size(kWords))],
                                  kWords[random.below(std::size(kWords))], random.below(40))},
        {"win", fmt::format("Vornix_v{}_Win.zip", version)}};
    // About three entries in four also name a Mac archive. This draw follows the changelog's, and
    // swapping their order would change the output for a seed.
    if (random.below(4) != 0) entry["mac"] = fmt::format("Vornix_v{}_Mac.zip", version);
    versions.push_back(std::move(entry));
  }
  std::ofstream out(out_path, std::ios::binary);
  out << nlohmann::json{{"versions", versions}}.dump(2) << "\n";
  return out.flush() ? 0 : 1;
}

// Succeeds only when the whole text is one unsigned decimal that fits in 64 bits: "", "12x", "-1"
// and overflowing values all fail.
bool number(const char* text, std::uint64_t& value) {
  std::string_view view = text;
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  return error == std::errc{} && end == view.data() + view.size();
}

int usage() {
  std::fputs(
      "usage: bench-make-fixtures zip OUT deflate|zstd FILES BYTES SEED\n"
      "       bench-make-fixtures text OUT BYTES SEED\n"
      "       bench-make-fixtures manifest OUT ENTRIES SEED\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string_view kind = argv[1];
  std::uint64_t a = 0, b = 0, c = 0;
  if (kind == "zip" && argc == 7 && number(argv[4], a) && number(argv[5], b) &&
      number(argv[6], c) && a >= 2) {
    return make_zip_fixture(argv[2], argv[3], a, b, c);
  }
  if (kind == "text" && argc == 5 && number(argv[3], a) && number(argv[4], b)) {
    return make_text(argv[2], a, b);
  }
  if (kind == "manifest" && argc == 5 && number(argv[3], a) && number(argv[4], b)) {
    return make_manifest(argv[2], a, b);
  }
  return usage();
}

// The executable's Windows resources, read back from this test executable, which carries the
// program's resource script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace ambrook {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Finds resource `id` of `type` in this executable (the null module); a missing one gives an empty
// span, which callers check before reading.
std::span<const std::byte> resource(const wchar_t* type, WORD id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  return {static_cast<const std::byte*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

// Copies bytes, so no alignment is needed; a read past the end gives a value-initialised T, which
// for wchar_t is 0 and ends the key loop below.
template <typename T>
T read_at(std::span<const std::byte> data, std::size_t offset) {
  T value{};
  if (offset + sizeof(T) <= data.size()) std::memcpy(&value, data.data() + offset, sizeof(T));
  return value;
}

// One node of the version block: a key, its value bytes and its children.
struct VersionNode {
  std::wstring key;
  std::vector<std::byte> value;
  std::vector<VersionNode> children;
};

// Rounds up to a multiple of four: 6 becomes 8, 8 stays 8.
std::size_t aligned(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// A node is three WORDs (total length, value length, type), a NUL-ended UTF-16 key, padding to
// four bytes, the value, padding again, then child nodes up to the total length.
VersionNode parse_version_node(std::span<const std::byte> data, std::size_t at) {
  auto length = read_at<WORD>(data, at);
  auto value_length = read_at<WORD>(data, at + 2);
  auto type = read_at<WORD>(data, at + 4);
  VersionNode node;
  std::size_t offset = at + 6;
  for (wchar_t c; (c = read_at<wchar_t>(data, offset)) != L'\0'; offset += 2) node.key += c;
  offset = aligned(offset + 2);
  // Type 1 marks a text value whose length counts UTF-16 units, so 5 means 10 bytes; other values
  // count bytes.
  std::size_t value_bytes = type == 1 ? value_length * 2u : value_length;
  // Offset and size are clamped to the data, so a bad length gives a shorter value instead of a
  // read past the end.
  auto value = data.subspan(std::min(offset, data.size()))
                   .first(std::min(value_bytes, data.size() - std::min(offset, data.size())));
  node.value.assign(value.begin(), value.end());
  offset = aligned(offset + value_bytes);
  std::size_t end = std::min<std::size_t>(at + length, data.size());
  // A child is read only while its six-byte header fits in this node; a zero length stops the loop
  // because the offset would not move.
  while (offset + 6 <= end) {
    auto child_length = read_at<WORD>(data, offset);
    if (child_length == 0) break;
    node.children.push_back(parse_version_node(data, offset));
    offset = aligned(offset + child_length);
  }
  return node;
}

std::vector<std::wstring> keys_of(const VersionNode& node) {
  std::vector<std::wstring> keys;
  for (const VersionNode& child : node.children) keys.push_back(child.key);
  return keys;
}

std::wstring module_path() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length);
}

class VersionBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(module_path().c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version block, error " << GetLastError();
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(module_path().c_str(), 0, size, block_.data()));
  }
  std::span<const std::byte> query(const wchar_t* sub_block) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block_.data(), sub_block, &value, &length)) return {};
    return {static_cast<const std::byte*>(value), length};
  }
  std::wstring query_text(const std::wstring& sub_block) {
    void* value = nullptr;
    UINT length = 0;
    // A missing key gives "<missing>", so the comparison fails and shows it instead of reading a
    // null pointer.
    if (!VerQueryValueW(block_.data(), sub_block.c_str(), &value, &length)) return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(value));
  }

  std::vector<std::byte> block_;
};

// Each MS word holds major and minor in its high and low halves and each LS word the next two
// parts, so 0x00010000 and 0 read 1.0.0.0.
TEST_F(VersionBlock, FixedPartNamesVersion1000OfAnApplication) {
  auto fixed = query(L"\\");
  ASSERT_EQ(fixed.size(), sizeof(VS_FIXEDFILEINFO));
  auto info = read_at<VS_FIXEDFILEINFO>(fixed, 0);
  EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(info.dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(info.dwFileVersionLS, 0u);
  EXPECT_EQ(info.dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(info.dwProductVersionLS, 0u);
  EXPECT_EQ(info.dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(info.dwFileFlags, 0u);
  EXPECT_EQ(info.dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(info.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(info.dwFileSubtype, 0u);
  EXPECT_EQ(info.dwFileDateMS, 0u);
  EXPECT_EQ(info.dwFileDateLS, 0u);
}

TEST_F(VersionBlock, HoldsExactlyFiveStringsAndOneTranslation) {
  struct Entry {
    const wchar_t* key;
    const wchar_t* value;
  } entries[] = {
      {L"CompanyName", L"ambrook"},  {L"FileDescription", L"Ambrook Plugins"},
      {L"FileVersion", L"1.0.0"},    {L"ProductName", L"Ambrook Plugins"},
      {L"ProductVersion", L"1.0.0"},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(std::string(entry.key, entry.key + wcslen(entry.key)));
    EXPECT_EQ(query_text(std::wstring(L"\\StringFileInfo\\000004b0\\") + entry.key), entry.value);
  }

  // The translation is a language word and a code page word, 0000 and 04B0, which together name
  // the "000004b0" table queried above.
  auto translation = query(L"\\VarFileInfo\\Translation");
  ASSERT_EQ(translation.size(), 4u);
  EXPECT_EQ(read_at<WORD>(translation, 0), 0x0000);
  EXPECT_EQ(read_at<WORD>(translation, 2), 0x04B0);

  // The block's tree, to see that nothing else is in it.
  VersionNode root = parse_version_node(resource(RT_VERSION, 1), 0);
  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  // ElementsAre also fails on any extra or reordered key, which lookups through VerQueryValueW
  // alone cannot show.
  EXPECT_THAT(keys_of(root), ElementsAre(L"StringFileInfo", L"VarFileInfo"));
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_THAT(keys_of(root.children[0]), ElementsAre(L"000004b0"));
  ASSERT_EQ(root.children[0].children.size(), 1u);
  EXPECT_THAT(keys_of(root.children[0].children[0]),
              ElementsAre(L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName",
                          L"ProductVersion"));
  EXPECT_THAT(keys_of(root.children[1]), ElementsAre(L"Translation"));
}

TEST(Manifest, OnlyDependsOnCommonControls6) {
  auto bytes = resource(RT_MANIFEST, 1);
  ASSERT_FALSE(bytes.empty()) << "no manifest resource 1";
  std::string manifest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const char* part :
       {"<dependentAssembly>", "type=\"win32\"", "name=\"Microsoft.Windows.Common-Controls\"",
        "version=\"6.0.0.0\"", "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"",
        "language=\"*\""}) {
    EXPECT_THAT(manifest, HasSubstr(part));
  }
  for (const char* absent : {"requestedExecutionLevel", "trustInfo", "dpiAware", "supportedOS"}) {
    EXPECT_THAT(manifest, Not(HasSubstr(absent)));
  }
}

TEST(IconGroup, Holds32BitPngImagesInTheProgramsOrder) {
  auto group = resource(RT_GROUP_ICON, 32512);
  // A group is three WORDs (reserved, type, count) followed by one 14-byte entry per image, hence
  // the exact size 6 + 14 × count.
  ASSERT_GE(group.size(), 6u) << "no icon group 32512";
  EXPECT_EQ(read_at<WORD>(group, 0), 0);  // reserved
  EXPECT_EQ(read_at<WORD>(group, 2), 1);  // icons, not cursors
  WORD count = read_at<WORD>(group, 4);
  ASSERT_EQ(group.size(), 6u + 14u * count);

  const unsigned char png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned> sizes;
  for (WORD i = 0; i < count; ++i) {
    std::size_t entry = 6u + 14u * i;
    // In an entry the first byte is the width, 0 standing for 256; the WORD at 6 is the bit count,
    // the DWORD at 8 the image's byte size, the WORD at 12 its RT_ICON id.
    unsigned side = std::to_integer<unsigned>(group[entry]);
    side = side == 0 ? 256 : side;
    sizes.push_back(side);
    SCOPED_TRACE(side);
    EXPECT_EQ(read_at<WORD>(group, entry + 6), 32);  // bits per pixel
    auto image = resource(RT_ICON, read_at<WORD>(group, entry + 12));
    // The PNG signature and the IHDR chunk take 33 bytes; the fields read below lie at bytes 16 to
    // 25.
    ASSERT_GT(image.size(), 33u);
    EXPECT_EQ(read_at<DWORD>(group, entry + 8), image.size());
    EXPECT_EQ(std::memcmp(image.data(), png_signature, sizeof png_signature), 0);
    // IHDR: big-endian width and height, bit depth 8, colour type 6 (RGBA).
    auto big_endian = [&](std::size_t at) {
      unsigned value = 0;
      for (std::size_t k = 0; k < 4; ++k)
        value = value << 8 | std::to_integer<unsigned>(image[at + k]);
      return value;
    };
    EXPECT_EQ(big_endian(16), side);
    EXPECT_EQ(big_endian(20), side);
    EXPECT_EQ(std::to_integer<int>(image[24]), 8);
    EXPECT_EQ(std::to_integer<int>(image[25]), 6);
  }
  // Sizes follow the group's own order, so reordered images fail too.
  EXPECT_THAT(sizes, ElementsAre(32, 16, 24, 48, 64, 256));
}

TEST(Executable, IsAWindowedProgram) {
  auto base = reinterpret_cast<const std::byte*>(GetModuleHandleW(nullptr));
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  // e_lfanew is the offset of the NT headers from the image base; the GUI subsystem means Windows
  // starts the program without a console.
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

}  // namespace
}  // namespace ambrook

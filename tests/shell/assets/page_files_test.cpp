/*
 * Compares the embedded page table with the page folder on disk, checks that lookup matches only
 * exact keys, and tests decoding edge cases on a fixture table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "asset_fixture.h"
#include "shell/assets/asset_table.h"

namespace ambrook {
namespace {

std::vector<std::uint8_t> read_page_file(const std::string& key) {
  // Keys start with "/", and substr(1) drops it so the path joins under AMBROOK_PAGE_FOLDER; for
  // example, "/main.js" becomes "main.js". A failed open records a failure and yields empty bytes.
  std::ifstream in(std::filesystem::path(AMBROOK_PAGE_FOLDER) / key.substr(1), std::ios::binary);
  EXPECT_TRUE(in) << key;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedPageFiles, DecodeToThePageFilesByteForByte) {
  const AssetTable& table = embedded_page_files();
  std::vector<std::string> keys;
  for (const EmbeddedAsset& entry : table.entries()) {
    SCOPED_TRACE(std::string(entry.key));
    keys.emplace_back(entry.key);
    auto decoded = table.get(entry.key);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, read_page_file(std::string(entry.key)));
    // The stored bytes, decoded directly, must equal what get returns.
    EXPECT_EQ(brotli_decode(entry.stored), decoded);
  }
  // ElementsAre also checks order, so the table's entry order is part of the expectation.
  EXPECT_THAT(keys,
              ::testing::ElementsAre("/index.html", "/main.js", "/styles.css",
                                     "/assets/ambrook-banner-final.png", "/assets/app-icon.png",
                                     "/assets/ambrook-mark.svg", "/assets/film-frame.svg"));
}

TEST(EmbeddedPageFiles, PolicyHashesHoldTheDigestOfTheScript) {
  const AssetTable& table = embedded_page_files();
  const std::string digest = testing::sha256_source(read_page_file("/main.js"));
  auto hashes = table.policy_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 1u);
  EXPECT_EQ(hashes[0].kind, PolicyHashKind::script);
  EXPECT_EQ(hashes[0].source, digest);
  // "'sha256-" is 8 characters, a 32-byte digest is 44 base64 characters, and the closing quote is
  // 1.
  EXPECT_EQ(hashes[0].source.size(), 8u + 44u + 1u);
  // A file other than the page gets only the global list, and this equality shows the page adds
  // nothing of its own.
  EXPECT_EQ(table.policy_hashes("/main.js"), hashes);  // the global list alone
}

TEST(AssetTable, FindsOnlyExactKeys) {
  const AssetTable& table = embedded_page_files();
  using namespace std::string_view_literals;
  const std::string_view keys[] = {
      "",           "/",       "index.html", "/Index.html",         "/index.html ",
      "/index.htm", "/assets", "/assets/",   "/assets/missing.png", "/main.js\0"sv};
  for (std::string_view key : keys) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(table.get(key));
  }
}

TEST(AssetTable, LookupOfAFixtureTable) {
  testing::AssetFixture fixture({{"/a", "first"},
                                 {"/b", ""},
                                 {"/broken", "\x1b\x03", /*store_raw=*/true},
                                 {"/trailing",
                                  "\x06"
                                  "extra",
                                  /*store_raw=*/true}});
  const AssetTable& table = fixture.table();
  EXPECT_EQ(table.get("/a"), std::vector<std::uint8_t>({'f', 'i', 'r', 's', 't'}));
  // An empty file gives an empty vector, not an empty optional, which keeps it distinct from a
  // missing key.
  EXPECT_EQ(table.get("/b"), std::vector<std::uint8_t>());
  EXPECT_FALSE(table.get("/broken"));    // truncated stream
  EXPECT_FALSE(table.get("/trailing"));  // bytes after the end of the stream
  EXPECT_FALSE(table.get("/c"));
  EXPECT_TRUE(table.policy_hashes("/a").empty());
}

}  // namespace
}  // namespace ambrook

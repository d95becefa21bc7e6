// The program's version stands in the context, the executable's version block (written by the
// build) and the page's script; the three must say the same.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/app_context.h"

namespace ambrook {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(VersionPlaces, AllSayTheContextsVersion) {
  AppContext context = build_app_context();
  const std::string& version = context.settings.version;
  const SemanticVersion& parsed = context.identity.version;
  EXPECT_EQ(version, fmt::format("{}.{}.{}", parsed.major, parsed.minor, parsed.patch));

  const std::string script = read_file(std::string(AMBROOK_SOURCE_DIR) + "/ui/main.js");
  EXPECT_NE(script.find(fmt::format("const CURRENT_VERSION = '{}';", version)), std::string::npos);

  const std::string resources = read_file(AMBROOK_RESOURCE_SCRIPT);
  const std::string numeric = fmt::format("{},{},{},0", parsed.major, parsed.minor, parsed.patch);
  for (const std::string& line : {"FILEVERSION " + numeric, "PRODUCTVERSION " + numeric,
                                  fmt::format("VALUE \"FileVersion\", \"{}\"", version),
                                  fmt::format("VALUE \"ProductVersion\", \"{}\"", version)}) {
    EXPECT_NE(resources.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace ambrook

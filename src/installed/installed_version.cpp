#include "installed/installed_version.h"

#include <optional>

#include "installed/plugin_bundle.h"
#include "sys/platform.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace ambrook {
namespace {

// Far more than a version file holds; a longer one is not read.
constexpr std::size_t kMostVersionFileBytes = 1 << 20;

// The whole file when it is a regular file of at most kMostVersionFileBytes
// and valid UTF-8. The command runs on the window's thread: a FIFO or a device
// in the bundle must neither block it nor feed it without end.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto content = sys::read_regular_file(path, kMostVersionFileBytes);
  if (!content || !text::is_valid_utf8(*content)) return std::nullopt;
  return std::move(*content);
}

// The text between the first "<string>" after the key and the next "</string>".
std::optional<std::string_view> short_version_string(std::string_view plist) {
  constexpr std::string_view kKey = "<key>CFBundleShortVersionString</key>";
  constexpr std::string_view kOpen = "<string>";
  constexpr std::string_view kClose = "</string>";
  const std::size_t key = plist.find(kKey);
  if (key == std::string_view::npos) return std::nullopt;
  const std::size_t open = plist.find(kOpen, key);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t begin = open + kOpen.size();
  const std::size_t end = plist.find(kClose, begin);
  if (end == std::string_view::npos) return std::nullopt;
  return plist.substr(begin, end - begin);
}

}  // namespace

std::string prefix_with_v(std::string_view text) { return "v" + std::string(text); }

std::expected<std::string, std::string> get_installed_ofx_version(
    const std::filesystem::path& ofx_folder) {
  const std::filesystem::path bundle = ofx_folder / sys::path_from_utf8(PLUGIN_BUNDLE_NAME);
  if (!sys::path_exists(bundle))
    return std::unexpected(std::string("Vornix OFX plugin not installed"));
  const std::filesystem::path contents = bundle / "Contents";

  if (std::optional<std::string> plist = read_utf8_file(contents / "Info.plist")) {
    if (std::optional<std::string_view> value = short_version_string(*plist)) {
      return prefix_with_v(*value);
    }
  }
  if (std::optional<std::string> version = read_utf8_file(contents / "version.txt")) {
    std::string_view trimmed = text::trim_white_space(*version);
    if (trimmed.empty()) return std::string("installed");
    if (trimmed.starts_with('v') || trimmed.starts_with('V')) return std::string(trimmed);
    return prefix_with_v(trimmed);
  }
  return std::string("installed");
}

}  // namespace ambrook

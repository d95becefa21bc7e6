#include "install/bundle_install.h"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

#include "install/install_script.h"
#include "installed/plugin_bundle.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

// Whether `folder` holds a folder (not a link) of that name.
bool holds_folder(const fs::path& folder, const fs::path& name) {
  auto entries = sys::list_folder(folder);
  return entries && std::ranges::any_of(*entries, [&](const sys::FolderEntry& entry) {
           return entry.is_folder && entry.name == name;
         });
}

std::expected<InstallScriptPaths, std::string> script_paths(const fs::path& ofx_folder,
                                                            const fs::path& destination,
                                                            const fs::path& source) {
  auto source_text = sys::path_to_utf8(source);
  if (!source_text) return std::unexpected(source_text.error());
  auto destination_text = sys::path_to_utf8(destination);
  if (!destination_text) return std::unexpected(destination_text.error());
  auto ofx_text = sys::path_to_utf8(ofx_folder);
  if (!ofx_text) return std::unexpected(ofx_text.error());
  return InstallScriptPaths{*ofx_text, *destination_text, *source_text};
}

std::string success_text(std::string_view filename) {
  return fmt::format("Successfully installed Vornix {}",
                     find_version_piece(filename).value_or("unknown"));
}

std::expected<std::string, std::string> elevated_outcome(const sys::ElevatedRun& run,
                                                         std::string_view filename) {
  switch (run.outcome) {
    case sys::ElevatedRun::Outcome::kRefusedByUser:
      return std::unexpected("Installation cancelled by user");
    case sys::ElevatedRun::Outcome::kNotStarted:
      return std::unexpected(
          "Failed to install. Please right-click the installer and select 'Run as "
          "administrator'.");
    case sys::ElevatedRun::Outcome::kEnded:
      break;
  }
  if (run.exit_code != 0) {
    return std::unexpected(
        fmt::format("Failed to install: the install script ended with status {}", run.exit_code));
  }
  return success_text(filename);
}

}  // namespace

std::expected<void, std::string> copy_dir_recursive(const fs::path& source,
                                                    const fs::path& target) {
  if (auto created = sys::create_folders(target); !created) return created;
  auto entries = sys::list_folder(source);
  if (!entries) return std::unexpected(entries.error());
  for (const sys::FolderEntry& entry : *entries) {
    const fs::path from = source / entry.name;
    const fs::path to = target / entry.name;
    auto copied =
        entry.is_folder ? copy_dir_recursive(from, to) : sys::copy_file_replacing(from, to);
    if (!copied) return copied;
  }
  return {};
}

bool try_direct_install(const fs::path& ofx_folder, const fs::path& destination_bundle,
                        const fs::path& source_bundle) {
  if (!sys::create_folders(ofx_folder)) return false;
  if (sys::path_exists(destination_bundle)) (void)sys::remove_tree(destination_bundle);
  return copy_dir_recursive(source_bundle, destination_bundle).has_value();
}

std::optional<std::string> find_version_piece(std::string_view filename) {
  for (auto part : std::views::split(filename, '_')) {
    const std::string_view piece(part.begin(), part.end());
    if (!piece.empty() && piece.front() == 'v') return std::string(piece);
  }
  return std::nullopt;
}

std::expected<std::string, std::string> install_unpacked_bundle(const fs::path& temp_folder,
                                                                const fs::path& ofx_folder,
                                                                std::string_view filename,
                                                                const ElevatedLauncher& launch) {
  const fs::path bundle_name = sys::path_from_utf8(PLUGIN_BUNDLE_NAME);
  if (!holds_folder(temp_folder, bundle_name)) {
    return std::unexpected(fmt::format(
        "Failed to install: the archive holds no {} folder at its top level", PLUGIN_BUNDLE_NAME));
  }
  const fs::path source = temp_folder / bundle_name;
  const fs::path destination = ofx_folder / bundle_name;
  const char separator = sys::path_separator();
  const fs::path script = temp_folder / sys::path_from_utf8(install_script_name(separator));

  auto paths = script_paths(ofx_folder, destination, source);
  if (!paths)
    return std::unexpected(fmt::format("Failed to create install script: {}", paths.error()));
  if (auto written = sys::write_whole_file(script, install_script(*paths, separator)); !written) {
    return std::unexpected(fmt::format("Failed to create install script: {}", written.error()));
  }

  std::expected<std::string, std::string> result =
      try_direct_install(ofx_folder, destination, source)
          ? success_text(filename)
          : elevated_outcome(launch(script), filename);
  // Nothing reads the folder any more: the elevated run has ended or never started.
  (void)sys::remove_tree(temp_folder);
  return result;
}

}  // namespace ambrook

#include "install/bundle_install.h"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>
#include <utility>

#include "install/install_script.h"
#include "installed/plugin_bundle.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;
using Cause = sys::FileError::Cause;
using Outcome = DirectInstall::Outcome;

// Beside the installed bundle during a swap. Neither name ends in ".ofx.bundle", so no host
// loads them as plug-ins.
constexpr std::string_view kStagingSuffix = ".ambrook-staging";
constexpr std::string_view kReplacedSuffix = ".ambrook-previous";

fs::path beside(const fs::path& bundle, std::string_view suffix) {
  fs::path path = bundle;
  path += sys::path_from_utf8(suffix);
  return path;
}

// Whether `folder` holds a folder (not a link) of that name.
bool holds_folder(const fs::path& folder, const fs::path& name) {
  auto entries = sys::list_folder(folder);
  return entries && std::ranges::any_of(*entries, [&](const sys::FolderEntry& entry) {
           return entry.is_folder && entry.name == name;
         });
}

// Creates the folder and its missing parents one by one, so that a refusal is told apart.
std::expected<void, sys::FileError> create_with_parents(const fs::path& folder) {
  if (sys::path_exists(folder)) return {};
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (auto made = create_with_parents(parent); !made) return made;
  }
  return sys::create_folder(folder);
}

// The failure with its text naming what could not be done to which path.
sys::FileError named(std::string_view action, const fs::path& path, const sys::FileError& error) {
  return {error.cause,
          fmt::format("could not {} {}: {}", action, sys::path_text(path), error.text)};
}

std::string in_use_text(const fs::path& file) {
  return fmt::format(
      "Failed to install: the plug-in is in use: {} cannot be moved or removed. Close the "
      "programs that use it and try again.",
      sys::path_text(file));
}

std::string unchanged_text(std::string_view detail) {
  return fmt::format("Failed to install: {}; the installed plug-in is unchanged", detail);
}

DirectInstall refused() { return {Outcome::kRefused, {}}; }
DirectInstall failed(std::string error) { return {Outcome::kFailed, std::move(error)}; }

// A step before the swap failed: a refusal may be overcome by the install script.
DirectInstall before_swap(const sys::FileError& error) {
  return error.cause == Cause::kRefused ? refused() : failed(unchanged_text(error.text));
}

// `path`, the installed bundle or an earlier one beside it, could not be moved or removed.
DirectInstall stuck(const fs::path& path, const sys::FileError& error) {
  if (auto held = sys::find_file_in_use(path)) return failed(in_use_text(*held));
  if (error.cause == Cause::kInUse) return failed(in_use_text(path));
  return before_swap(error);
}

std::expected<InstallScriptPaths, std::string> script_paths(const fs::path& ofx_folder,
                                                            const fs::path& destination,
                                                            const fs::path& source) {
  InstallScriptPaths paths;
  for (auto [path, text] :
       {std::pair{source, &paths.source_bundle}, std::pair{destination, &paths.destination_bundle},
        std::pair{ofx_folder, &paths.ofx_folder},
        std::pair{beside(destination, kStagingSuffix), &paths.staging_bundle},
        std::pair{beside(destination, kReplacedSuffix), &paths.replaced_bundle}}) {
    auto converted = sys::path_to_utf8(path);
    if (!converted) return std::unexpected(converted.error());
    *text = std::move(*converted);
  }
  return paths;
}

std::string success_text(std::string_view filename) {
  return fmt::format("Successfully installed Vornix {}",
                     find_version_piece(filename).value_or("unknown"));
}

// The script ended in a way of its own (killed, say): what it left, where that tells.
std::string cut_off_text(long status, const fs::path& destination) {
  const std::string ended =
      fmt::format("Failed to install: the install script ended with status {}", status);
  const fs::path replaced = beside(destination, kReplacedSuffix);
  if (sys::entry_kind(destination) == sys::EntryKind::kNone) {
    if (sys::entry_kind(replaced) == sys::EntryKind::kFolder) {
      return fmt::format(
          "{}; no plug-in is installed: the earlier bundle is {}, and the next install puts it "
          "back",
          ended, sys::path_text(replaced));
    }
    return ended + "; no plug-in is installed";
  }
  // The new bundle is copied into the staging bundle before anything else changes.
  if (sys::entry_kind(beside(destination, kStagingSuffix)) != sys::EntryKind::kNone) {
    return ended + "; the installed plug-in is unchanged";
  }
  return ended;
}

std::expected<std::string, std::string> elevated_outcome(const sys::ElevatedRun& run,
                                                         std::string_view filename,
                                                         const fs::path& destination,
                                                         const InstallScriptPaths& paths) {
  switch (run.outcome) {
    case sys::ElevatedRun::Outcome::kRefusedByUser:
      return std::unexpected("Installation cancelled by user");
    case sys::ElevatedRun::Outcome::kNotStarted:
      return std::unexpected(std::string(sys::ELEVATION_NOT_STARTED_TEXT));
    case sys::ElevatedRun::Outcome::kEnded:
      break;
  }
  switch (run.exit_code) {
    case 0:
      return success_text(filename);
    case kScriptNotCopied:
      return std::unexpected(unchanged_text("the install script could not copy the new bundle"));
    case kScriptInUse:
      return std::unexpected(in_use_text(sys::find_file_in_use(destination).value_or(destination)));
    case kScriptMovedBack:
      return std::unexpected(
          unchanged_text("the install script could not move the new bundle into place"));
    case kScriptNotMovedBack:
      return std::unexpected(fmt::format(
          "Failed to install: the install script could not move the new bundle into place, nor "
          "the earlier bundle back: they are now {} and {}",
          paths.staging_bundle, paths.replaced_bundle));
    case kScriptBusy:
      return std::unexpected("Failed to install: another install is running");
    default:
      return std::unexpected(cut_off_text(run.exit_code, destination));
  }
}

}  // namespace

std::expected<void, sys::FileError> copy_dir_recursive(const fs::path& source,
                                                       const fs::path& target) {
  if (auto created = create_with_parents(target); !created) {
    return std::unexpected(named("create", target, created.error()));
  }
  auto entries = sys::list_folder(source);
  if (!entries) {
    return std::unexpected(named("read", source, sys::FileError{Cause::kOther, entries.error()}));
  }
  for (const sys::FolderEntry& entry : *entries) {
    const fs::path from = source / entry.name;
    const fs::path to = target / entry.name;
    if (entry.is_folder) {
      if (auto copied = copy_dir_recursive(from, to); !copied) return copied;
    } else if (auto copied = sys::copy_file_replacing(from, to); !copied) {
      return std::unexpected(named("write", to, copied.error()));
    }
  }
  return {};
}

std::expected<void, sys::FileError> put_back_earlier_bundle(const fs::path& destination_bundle) {
  const fs::path replaced = beside(destination_bundle, kReplacedSuffix);
  if (sys::entry_kind(destination_bundle) != sys::EntryKind::kNone ||
      sys::entry_kind(replaced) != sys::EntryKind::kFolder) {
    return {};
  }
  if (auto back = sys::move_path(replaced, destination_bundle); !back) {
    return std::unexpected(named("move", replaced, back.error()));
  }
  return {};
}

DirectInstall try_direct_install(const fs::path& ofx_folder, const fs::path& destination_bundle,
                                 const fs::path& source_bundle) {
  const fs::path staging = beside(destination_bundle, kStagingSuffix);
  const fs::path replaced = beside(destination_bundle, kReplacedSuffix);

  if (auto made = create_with_parents(ofx_folder); !made) {
    return before_swap(named("create", ofx_folder, made.error()));
  }
  if (auto back = put_back_earlier_bundle(destination_bundle); !back) {
    return before_swap(back.error());
  }

  // Before the swap: the whole new bundle beside the installed one, on the disk.
  if (auto removed = sys::remove_tree(staging); !removed) {
    return before_swap(named("remove", staging, removed.error()));
  }
  if (auto copied = copy_dir_recursive(source_bundle, staging); !copied) {
    (void)sys::remove_tree(staging);
    return before_swap(copied.error());
  }
  auto abandon = [&](DirectInstall outcome) {
    (void)sys::remove_tree(staging);
    return outcome;
  };
  if (auto flushed = sys::flush_tree(staging); !flushed) {
    return abandon(before_swap(named("write to the disk", staging, flushed.error())));
  }
  // Whatever stands at the bundle's place (a folder, a file, a dangling link) is swapped out.
  const sys::EntryKind installed = sys::entry_kind(destination_bundle);
  if (installed == sys::EntryKind::kFolder) {
    if (auto held = sys::find_file_in_use(destination_bundle)) {
      return abandon(failed(in_use_text(*held)));
    }
  }
  // An earlier bundle left beside the installed one goes first.
  if (auto removed = sys::remove_tree(replaced); !removed) {
    return abandon(stuck(replaced, named("remove", replaced, removed.error())));
  }
  auto done = [&](const fs::path& earlier) {
    (void)sys::flush_folder(ofx_folder);  // the swap is made; only a power cut could undo it
    (void)sys::remove_tree(earlier);
    return DirectInstall{Outcome::kInstalled, {}};
  };

  // The swap in one step where the file system has it: there is no moment without a bundle.
  if (installed != sys::EntryKind::kNone) {
    auto exchanged = sys::exchange_paths(staging, destination_bundle);
    if (!exchanged) {
      return abandon(
          stuck(destination_bundle, named("exchange", destination_bundle, exchanged.error())));
    }
    if (*exchanged) return done(staging);
  }
  // Else in two moves; the earlier bundle stays whole beside the new one until it is in.
  if (installed != sys::EntryKind::kNone) {
    if (auto moved = sys::move_path(destination_bundle, replaced); !moved) {
      return abandon(stuck(destination_bundle, named("move", destination_bundle, moved.error())));
    }
  }
  if (auto moved = sys::move_path(staging, destination_bundle); !moved) {
    const sys::FileError error = named("move", staging, moved.error());
    if (installed != sys::EntryKind::kNone) {
      if (auto back = sys::move_path(replaced, destination_bundle); !back) {
        // Neither bundle is installed now; both stay where they are.
        return failed(fmt::format("Failed to install: {}, nor the earlier bundle back from {}: {}",
                                  error.text, sys::path_text(replaced), back.error().text));
      }
    }
    return abandon(before_swap(error));
  }
  return done(replaced);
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

  DirectInstall direct = try_direct_install(ofx_folder, destination, source);
  std::expected<std::string, std::string> result;
  switch (direct.outcome) {
    case Outcome::kInstalled:
      result = success_text(filename);
      break;
    case Outcome::kFailed:
      result = std::unexpected(std::move(direct.error));
      break;
    case Outcome::kRefused:
      result = elevated_outcome(launch(script), filename, destination, *paths);
      break;
  }
  // Nothing reads the folder any more: the elevated run has ended or never started.
  (void)sys::remove_tree(temp_folder);
  return result;
}

}  // namespace ambrook

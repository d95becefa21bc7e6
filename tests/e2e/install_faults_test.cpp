// install_ofx under faults and hostile archives, one row a fault: a full disk, read-only
// folders, a bundle in use, climbing and link entries, a ratio bomb, many entries, broken
// archives, planted temporary folders, what another user leaves in a shared temporary folder,
// links and files in the bundle's place, installs killed at the swap, two installs at once,
// a pending elevated run; and install_dctl's replacement of its file. Runs only inside
// install_faults.sh, which gives it a private mount namespace with /usr/OFX/Plugins as a mount
// point; each row mounts its own tmpfs there and on the temporary folder.
//
// After every row: the reply, the installed bundle byte for byte either the old one or the
// complete new one with nothing beside it, and nothing written outside the OFX folder and the
// temporary install folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>

#include "commands/commands.h"
#include "dctl/dctl_commands.h"
#include "net/loopback_server.h"
#include "scratch_folder.h"
#include "sys/platform.h"
#include "zip_writer.h"

// The file system as the rows make it fail: renames that this program makes (the C library's
// own, interposed here) may end the process at once, or refuse an exchange.
namespace faults {
// Ends the process by SIGKILL at the rename onto a path that ends so; none when empty.
std::string kill_at_rename_onto;
// When true, a renameat2 call that asks for RENAME_EXCHANGE fails with EINVAL, as it does on a
// file system without exchange, so the installer must fall back to two plain moves.
bool refuse_exchange = false;

// An empty suffix disables the kill; otherwise any rename whose target ends with the suffix ends
// the process before the rename happens, so the target still holds what it held before.
void maybe_killed(const char* to) {
  const std::string_view target = to;
  if (!kill_at_rename_onto.empty() && target.ends_with(kill_at_rename_onto)) ::raise(SIGKILL);
}
}  // namespace faults

// Defining rename in this program makes the installer's calls land here; dlsym with RTLD_NEXT
// finds the C library's own, and the static local means the lookup happens once.
extern "C" int rename(const char* from, const char* to) {
  static auto real =
      reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  faults::maybe_killed(to);
  return real(from, to);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned int flags) {
  static auto real = reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned int)>(
      dlsym(RTLD_NEXT, "renameat2"));
  // The refusal is checked before the kill, so a refused exchange never ends the process; the kill
  // then lands on the fallback moves that follow.
  if (faults::refuse_exchange && (flags & RENAME_EXCHANGE) != 0) {
    errno = EINVAL;
    return -1;
  }
  faults::maybe_killed(to);
  return real(from_folder, from, to_folder, to, flags);
}

namespace ambrook {
namespace {

namespace fs = std::filesystem;

using testing::link_entry;
using testing::make_zip;
using testing::put_file;
using testing::tree_of;
using testing::ZipEntry;
using testing::ZipMethod;
using Tree = std::map<std::string, std::string>;
using Bytes = std::vector<std::uint8_t>;

const fs::path kOfx = "/usr/OFX/Plugins";
const fs::path kBundle = kOfx / "Vornix.ofx.bundle";
// The folder where the earlier bundle waits during a swap; a kill between two moves is expected to
// leave it here.
const fs::path kReplaced = kOfx / "Vornix.ofx.bundle.ambrook-previous";
// The system's temporary folder, a tmpfs of install_faults.sh's own.
const fs::path kSharedTemp = P_tmpdir;
constexpr const char* kFilename = "Vornix_v2.0.0_Win.zip";
constexpr const char* kInstalled = "Successfully installed Vornix v2.0.0";
// A user id other than the test's own, given to files through chown so that they belong to someone
// else.
constexpr uid_t kOtherUser = 65534;

std::string binary(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  // Each byte is (i * 7 + seed) mod 251, so the same size and seed always give the same bytes, and
  // different seeds differ; with seed 2, bytes 0 and 1 are 2 and 9.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 251);
  return bytes;
}

std::string plist(const std::string& version) {
  return "<plist><dict><key>CFBundleShortVersionString</key><string>" + version +
         "</string></dict></plist>\n";
}

// A bundle's files, relative to the bundle.
Tree bundle_files(const std::string& version, std::size_t binary_size) {
  // The binary's seed is the version read as a number, and each version adds a file of its own
  // name, so a mix of the old and new bundles would show as extra or changed entries.
  return {{"Contents/Info.plist", plist(version)},
          {"Contents/Linux-x86-64/Vornix.ofx", binary(binary_size, std::stoi(version))},
          {"Contents/" + version + ".txt", version}};
}

// The tree that tree_of gives for a bundle of these files.
Tree as_installed(const Tree& files) {
  // Adds an empty entry, ending in a slash, for every parent folder of each file;
  // "Contents/Linux-x86-64/Vornix.ofx" also adds "Contents/" and "Contents/Linux-x86-64/".
  Tree tree;
  for (const auto& [name, content] : files) {
    tree[name] = content;
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      tree[name.substr(0, slash + 1)] = "";
    }
  }
  return tree;
}

std::vector<ZipEntry> entries_of(const Tree& files,
                                 const std::string& folder = "Vornix.ofx.bundle/") {
  std::vector<ZipEntry> entries;
  // Each file goes under the folder prefix, by default the bundle's folder at the archive's top
  // level.
  for (const auto& [name, content] : files) entries.emplace_back(folder + name, content);
  return entries;
}

Bytes zip_of(std::vector<ZipEntry> entries) { return make_zip(entries); }

template <typename... More>
std::vector<ZipEntry> joined(std::vector<ZipEntry> entries, More&&... more) {
  (entries.insert(entries.end(), more.begin(), more.end()), ...);
  return entries;
}

void check(int result, const char* what) {
  ASSERT_EQ(result, 0) << what << ": " << std::strerror(errno);
}

void mount_tmpfs(const fs::path& at, const std::string& size, const char* mode) {
  // For example, a size of "64m" with mode "0755" gives the options "size=64m,mode=0755".
  check(::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size + ",mode=" + mode).c_str()),
        "mount tmpfs");
}

void unmount_all(const fs::path& at) {
  // A lazy detach repeated until it fails removes every mount stacked at the path by earlier rows,
  // so each row starts on a fresh file system.
  while (::umount2(at.c_str(), MNT_DETACH) == 0) {
  }
}

// How the elevated run through the stand-in pkexec goes.
enum class Elevation {
  kUnavailable,  // pkexec cannot run anything
  kDismissed,    // the user dismisses the prompt
  kGranted,      // the script runs with the rights to write the OFX folder
};

// The defaults describe a plain install of bundle version 2 onto 64m file systems, with no
// elevation and no planted files.
struct Row {
  std::string what;
  Bytes archive;
  std::string reply;       // the success text or the error text
  bool installed = false;  // the new bundle whole, else the old one as it was
  Tree new_bundle = as_installed(bundle_files("2", 3000));
  std::string ofx_size = "64m";
  std::string temp_size = "64m";
  bool read_only = false;
  Elevation elevation = Elevation::kUnavailable;
  // Runs after the old bundle is written and before the read-only remount, so it can still write
  // inside the OFX folder.
  std::function<void()> set_up = [] {};
  // Whether the temporary install folder is left as it was (a planted folder that is refused).
  bool temp_folder_kept = false;
  // TMPDIR unset: the user's temporary folder is made under the system's shared one.
  bool shared_temp = false;
  bool refuse_exchange = false;  // the file system has no exchange: the swap takes two moves
  // When set, a first install runs in a child process that is killed at the rename onto a path
  // ending so; the earlier bundle must be whole then, and `reply` is that of the next install.
  std::string killed_at = {};
  // When set, the reply of a second install, the row's invariant checked after it.
  std::optional<std::string> again = std::nullopt;
};

class InstallFaults : public ::testing::Test {
 protected:
  // TMPDIR points at the row's temporary tmpfs, and bin_ leads PATH so that the pkexec and mv
  // written there are found before the system's.
  void SetUp() override {
    if (std::getenv("AMBROOK_INSTALL_FAULTS") == nullptr) {
      GTEST_SKIP() << "needs the private mount namespace of install_faults.sh";
    }
    fs::create_directories(temp_);
    fs::create_directories(bin_);
    saved_path_ = std::getenv("PATH");
    const char* tmpdir = std::getenv("TMPDIR");
    saved_tmpdir_ = tmpdir != nullptr ? tmpdir : "";
    ::setenv("TMPDIR", temp_.c_str(), 1);
    ::setenv("PATH", (bin_.string() + ":" + saved_path_).c_str(), 1);
    // Every DCTL file name gets the current dctl_body_.
    server_.routes().Get(R"(/DCTL/(.*))",
                         [this](const httplib::Request&, httplib::Response& response) {
                           response.set_content(dctl_body_, "application/octet-stream");
                         });
    server_.routes().Get(
        R"(/Win/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
          // A download named slow.zip first reports that it has started and then blocks until
          // slow_released_ is set, holding the download open; any other name is answered with
          // archive_ at once.
          if (request.matches[1] == "slow.zip") {
            std::unique_lock lock(gate_mutex_);
            slow_started_ = true;
            gate_.notify_all();
            gate_.wait(lock, [this] { return slow_released_; });
          }
          response.set_content(std::string(archive_.begin(), archive_.end()), "application/zip");
        });
  }
  void TearDown() override {
    unmount_all(kOfx);
    unmount_all(temp_);
    if (!saved_path_.empty()) ::setenv("PATH", saved_path_.c_str(), 1);
    if (saved_tmpdir_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    }
  }

  void fake_pkexec(Elevation elevation) {
    // 127 and 126 are the statuses for "cannot run" and "dismissed"; the granted script remounts
    // the OFX folder writable, runs the command, makes it read-only again and exits with the
    // command's status, or 127 if the first remount fails.
    const char* body = elevation == Elevation::kUnavailable ? "exit 127"
                       : elevation == Elevation::kDismissed
                           ? "exit 126"
                           : "mount -o remount,bind,rw /usr/OFX/Plugins || exit 127\n"
                             "\"$@\"\nstatus=$?\n"
                             "mount -o remount,bind,ro /usr/OFX/Plugins\nexit $status";
    put_file(bin_ / "pkexec", std::string("#!/bin/sh\n") + body + "\n");
    fs::permissions(bin_ / "pkexec", fs::perms::owner_all);
  }

  // Fresh file systems with the old bundle installed.
  void prepare(const Row& row) {
    // Unmounting first, and removing the installer's leftovers from the shared temporary folder
    // while keeping entries named ambrook-test-, stops one row's files from reaching the next.
    unmount_all(kOfx);
    unmount_all(temp_);
    for (const auto& entry : fs::directory_iterator(kSharedTemp)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("ambrook-") && !name.starts_with("ambrook-test-")) {
        fs::remove_all(entry.path());
      }
    }
    if (row.shared_temp) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", temp_.c_str(), 1);
    }
    mount_tmpfs(kOfx, row.ofx_size, "0755");
    // Mode 1777 gives the temporary folder the shared, sticky permissions of a system temporary
    // folder.
    mount_tmpfs(temp_, row.temp_size, "1777");
    for (const auto& [name, content] : old_files_) put_file(kBundle / name, content);
    fake_pkexec(row.elevation);
    archive_ = row.archive;
    row.set_up();
    // The remount comes last, so the old bundle and set_up could still be written.
    if (row.read_only) {
      check(::mount(nullptr, kOfx.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
            "remount read-only");
    }
  }

  CommandResult install(const std::string& filename) const {
    // The serverUrl ends in /Win/, so the route's capture receives the file name.
    return run_install_ofx(
        nlohmann::json{{"serverUrl", server_.url("/Win/")}, {"filename", filename}});
  }

  static std::string reply_text(const CommandResult& result) {
    // Either a success string or the error text, so a row compares one string either way.
    return result ? result->get<std::string>() : result.error();
  }

  // Everything in the world but the temporary install folder and its lock file.
  Tree outside() const {
    Tree tree = tree_of(world_.path());
    // The prefix also covers the lock file and the marker files named after the install folder.
    std::erase_if(tree, [&](const auto& entry) {
      return entry.first.starts_with("home/tmp/ambrook-ofx-install");
    });
    // Climbing entries that escape would land in /, in /usr/OFX or beside the world folder; any
    // ambrook-escaped name there is added, so the comparison with the earlier snapshot fails.
    for (const fs::path& folder :
         {fs::path("/"), fs::path("/usr/OFX"), world_.path().parent_path()}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("ambrook-escaped")) {
          tree["escaped: " + entry.path().string()] = "";
        }
      }
    }
    return tree;
  }

  // Runs an install in a child process that is killed at the rename onto a path ending so.
  void install_killed_at(const std::string& onto, bool refuse_exchange) const {
    // The fork confines the kill and the fault settings to the child; _exit leaves without running
    // the parent's exit handlers, and the expected SIGKILL shows that the named rename was
    // actually reached.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      faults::kill_at_rename_onto = onto;
      faults::refuse_exchange = refuse_exchange;
      (void)install(kFilename);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed: " << status;
  }

  void run(const Row& row) {
    SCOPED_TRACE(row.what);
    // Snapshots are taken after prepare and before any install, so only what the installs write
    // can differ.
    prepare(row);
    const Tree before = outside();
    const Tree temp_before = tree_of(temp_folder_);

    if (!row.killed_at.empty()) {
      install_killed_at(row.killed_at, row.refuse_exchange);
      // A kill between two moves leaves the earlier bundle at kReplaced rather than at kBundle, so
      // either place counts as whole.
      EXPECT_TRUE(tree_of(kBundle) == old_bundle_ || tree_of(kReplaced) == old_bundle_)
          << "the earlier bundle is whole, in its place or beside it";
    }
    // Set in this process only for the row's own installs, and cleared afterwards so that later
    // rows and tests rename normally.
    faults::refuse_exchange = row.refuse_exchange;
    EXPECT_EQ(reply_text(install(kFilename)), row.reply);
    if (row.again) {
      EXPECT_EQ(reply_text(install(kFilename)), *row.again);
    }
    faults::refuse_exchange = false;
    // Compared as full trees, so a partial bundle, a leftover staging folder or the side folder
    // all fail the row.
    EXPECT_EQ(tree_of(kOfx), prefixed(row.installed ? row.new_bundle : old_bundle_))
        << "the OFX folder holds the old bundle or the new one whole, and nothing else";
    EXPECT_EQ(outside(), before) << "something was written outside the OFX and temporary folders";
    if (row.temp_folder_kept) {
      EXPECT_EQ(tree_of(temp_folder_), temp_before);
    }
    // A successful install must also remove its temporary install folder.
    if (row.installed) {
      EXPECT_FALSE(fs::exists(temp_folder_));
    }
  }

  static Tree prefixed(const Tree& bundle) {
    // Includes the bundle folder's own entry, as tree_of lists it, followed by each file under it.
    Tree tree{{"Vornix.ofx.bundle/", ""}};
    for (const auto& [name, content] : bundle) tree["Vornix.ofx.bundle/" + name] = content;
    return tree;
  }

  testing::ScratchFolder world_;
  // Built from world_, which is declared earlier and so is set up first; its "home/tmp" path is
  // what the prefix in outside() relies on.
  const fs::path temp_ = world_ / "home" / "tmp";
  const fs::path temp_folder_ = temp_ / "ambrook-ofx-install";
  const fs::path bin_ = world_ / "bin";
  const Tree old_files_ = bundle_files("1", 20000);
  const Tree old_bundle_ = as_installed(old_files_);
  std::string saved_path_;
  std::string saved_tmpdir_;
  // Holds the OFX folder lock through a row's install; the row loop drops it afterwards.
  std::optional<sys::FileLock> held_ofx_lock_;

  testing::LoopbackServer server_;
  Bytes archive_;
  std::string dctl_body_;
  std::mutex gate_mutex_;
  std::condition_variable gate_;
  bool slow_started_ = false;
  bool slow_released_ = false;
};

const Tree kNewFiles = bundle_files("2", 3000);

// An entry's name as the reader gives it: backslashes read as slashes.
std::string as_read(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::string unchanged(const std::string& detail) {
  return "Failed to install: " + detail + "; the installed plug-in is unchanged";
}

TEST_F(InstallFaults, EveryRowLeavesTheOldBundleOrTheWholeNewOne) {
  const std::string staging = (kOfx / "Vornix.ofx.bundle.ambrook-staging").string();
  const std::string temp_folder = temp_folder_.string();
  const std::string in_use =
      "Failed to install: the plug-in is in use: " + kBundle.string() +
      " cannot be moved or removed. Close the programs that use it and try again.";
  const std::string advice =
      "Failed to install: no administrator prompt could be started (pkexec, part of polkit, is "
      "missing or could not run). Install as root, or install polkit and try again.";
  Tree big_files = kNewFiles;
  // 20 << 20 is 20,971,520 bytes, more than the 5m OFX file system can hold, so the copy fails
  // partway.
  big_files["Contents/Linux-x86-64/Vornix.ofx"] = binary(20 << 20, 2);
  Tree with_links = as_installed(kNewFiles);
  // Link entries are expected with their target text as content, and Resources/ appears as the
  // folder that holds the "up" link.
  with_links["Contents/Linux-x86-64/libvornix.so"] = "libvornix.so.2";
  with_links["Contents/Resources/"] = "";
  with_links["Contents/Resources/up"] = "../../../../../..";
  // Beside the bundle, so that the row stays quick: each file costs its share of the unpacking,
  // the copy and the checks.
  std::vector<ZipEntry> many_entries = entries_of(kNewFiles);
  for (int i = 0; i < 100000; ++i) {
    // Empty stored files spread over 100 folders, Many/0 to Many/99; entry 205 becomes Many/5/205.
    many_entries.emplace_back("Many/" + std::to_string(i % 100) + "/" + std::to_string(i), "",
                              ZipMethod::kStored);
  }
  Tree later_wins = as_installed(kNewFiles);
  later_wins["Contents/2.txt"] = "later";

  const Bytes new_zip = zip_of(entries_of(kNewFiles));
  Bytes cut_end = new_zip;
  // Dropping the last 10 bytes cuts into the end record, so the reader cannot find it at all.
  cut_end.resize(cut_end.size() - 10);
  Bytes cut_directory = new_zip;
  // Keeps the last 22 bytes, the size of a zip end record without a comment, and removes the 30
  // bytes before them, so the end record survives but the central directory it points to comes up
  // short.
  cut_directory.erase(cut_directory.end() - 22 - 30, cut_directory.end() - 22);
  auto plant = [&](const fs::path& folder) {
    // A planted file under a bundle path; if the installer took planted content, it would show in
    // the OFX tree and fail the comparison.
    put_file(folder / "Vornix.ofx.bundle" / "Contents" / "Linux-x86-64" / "evil.so", "evil");
  };

  const auto bind_bundle_onto_itself = [] {
    // Binding the bundle onto itself makes it a mount point, which cannot be renamed or removed;
    // the rows expect this to be reported as the plug-in being in use.
    check(::mount(kBundle.c_str(), kBundle.c_str(), nullptr, MS_BIND, nullptr), "bind");
  };
  std::vector<Row> rows = {
      {.what = "a new version", .archive = new_zip, .reply = kInstalled, .installed = true},
      {.what = "the OFX folder fills up during the copy",
       .archive = zip_of(entries_of(big_files)),
       .reply =
           unchanged("could not write " + staging +
                     "/Contents/Linux-x86-64/Vornix.ofx: No space left on device (os error 28)"),
       .ofx_size = "5m"},
      {.what = "a read-only OFX folder without elevation",
       .archive = new_zip,
       .reply = advice,
       .read_only = true},
      {.what = "a read-only OFX folder, elevation dismissed",
       .archive = new_zip,
       .reply = "Installation cancelled by user",
       .read_only = true,
       .elevation = Elevation::kDismissed},
      {.what = "a read-only OFX folder, elevated",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .read_only = true,
       .elevation = Elevation::kGranted},
      {.what = "a read-only OFX folder that fills up during the elevated copy",
       .archive = zip_of(entries_of(big_files)),
       .reply = unchanged("the install script could not copy the new bundle"),
       .ofx_size = "5m",
       .read_only = true,
       .elevation = Elevation::kGranted},
      {.what = "the installed bundle in use",
       .archive = new_zip,
       .reply = in_use,
       .set_up = bind_bundle_onto_itself},
      {.what = "the installed bundle in use, elevated",
       .archive = new_zip,
       .reply = in_use,
       .read_only = true,
       .elevation = Elevation::kGranted,
       .set_up = bind_bundle_onto_itself},
      {.what = "link entries",
       .archive = zip_of(joined(
           entries_of(kNewFiles),
           std::vector{
               link_entry("Vornix.ofx.bundle/Contents/Linux-x86-64/libvornix.so", "libvornix.so.2"),
               link_entry("Vornix.ofx.bundle/Contents/Resources/up", "../../../../../..",
                          ZipMethod::kDeflate)})),
       .reply = kInstalled,
       .installed = true,
       .new_bundle = with_links},
      {.what = "an entry below a link entry",
       .archive = zip_of({link_entry("Vornix.ofx.bundle/Contents/up", "../../../../.."),
                          {"Vornix.ofx.bundle/Contents/up/ambrook-escaped", "x"}}),
       .reply = "Failed to create file " + temp_folder +
                "/Vornix.ofx.bundle/Contents/up/ambrook-escaped: Not a directory (os error 20)"},
      {.what = "a ratio bomb",
       .archive = zip_of({testing::zeros_entry("Vornix.ofx.bundle/Contents/bomb", 1024)}),
       .reply = "Failed to write file: No space left on device (os error 28)",
       .temp_size = "16m"},
      {.what = "100,000 entries",
       .archive = zip_of(many_entries),
       .reply = kInstalled,
       .installed = true},
      {.what = "a CRC error",
       .archive = zip_of(
           {{"Vornix.ofx.bundle/Contents/Info.plist", plist("2"), ZipMethod::kDeflate, 0, 0x1234}}),
       .reply = "Failed to write file: Invalid checksum"},
      {.what = "the end record cut off",
       .archive = cut_end,
       .reply =
           "Failed to read zip file: invalid Zip archive: Could not find central directory end"},
      {.what = "the central directory cut short",
       .archive = cut_directory,
       .reply = "Failed to read zip file: invalid Zip archive: the central directory is cut off"},
      {.what = "no bundle",
       .archive = zip_of(entries_of(kNewFiles, "Other.ofx.bundle/")),
       .reply =
           "Failed to install: the archive holds no Vornix.ofx.bundle folder at its top level"},
      {.what = "two bundles",
       .archive = zip_of(joined(entries_of(kNewFiles), entries_of(kNewFiles, "Other.ofx.bundle/"),
                                entries_of(kNewFiles, "vornix.ofx.bundle/"))),
       .reply = kInstalled,
       .installed = true},
      {.what = "the bundle twice, the later entry wins",
       .archive =
           zip_of(joined(entries_of(kNewFiles),
                         std::vector<ZipEntry>{{"Vornix.ofx.bundle/Contents/2.txt", "later"}})),
       .reply = kInstalled,
       .installed = true,
       .new_bundle = later_wins},
      {.what = "another user's temporary folder with planted files",
       .archive = new_zip,
       .reply = "Failed to create temp directory: " + temp_folder + " belongs to another user",
       .set_up =
           [&] {
             plant(temp_folder_);
             // Owned by another user, the folder must be refused and left with its planted file.
             check(::chown(temp_folder_.c_str(), kOtherUser, kOtherUser), "chown");
           },
       .temp_folder_kept = true},
      {.what = "a link in place of the temporary folder",
       .archive = new_zip,
       .reply = "Failed to create temp directory: " + temp_folder + " is a symbolic link",
       .set_up =
           [&] {
             plant(world_ / "planted");
             // The installer must refuse a link in place of the folder instead of unpacking into
             // the folder it points to.
             fs::create_directory_symlink(world_ / "planted", temp_folder_);
           }},
      {.what = "a temporary folder that others may write to",
       .archive = new_zip,
       .reply =
           "Failed to create temp directory: " + temp_folder + " can be written by other users",
       .set_up =
           [&] {
             plant(temp_folder_);
             // perms::all makes the folder writable by everyone, so it must be refused and kept as
             // it was.
             fs::permissions(temp_folder_, fs::perms::all);
           },
       .temp_folder_kept = true},
      {.what = "files left in the user's own temporary folder",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .set_up = [&] { plant(temp_folder_); }},
      {.what = "a link in place of the lock file",
       .archive = new_zip,
       .reply = "Failed to install: cannot take the install lock " + temp_folder +
                ".lock: Too many levels of symbolic links (os error 40)",
       .set_up =
           [&] {
             // The link's target is missing; the expected error is the one that opening a link
             // without following it gives.
             fs::create_symlink(world_ / "ambrook-escaped-lock", temp_folder_.string() + ".lock");
           }},
  };
  const std::string uid = std::to_string(::geteuid());
  // With TMPDIR unset, the user's own folder is the shared folder's ambrook-<uid>.
  const fs::path own_temp = kSharedTemp / ("ambrook-" + uid);
  auto other_users = [](const fs::path& path) {
    check(::chown(path.c_str(), kOtherUser, kOtherUser), "chown");
  };
  // A stand-in mv for the install script that kills the script's shell when it moves the new
  // bundle in, once.
  const std::string kill_script_once =
      "case \"$*\" in *ambrook-staging*/Vornix.ofx.bundle)\n"
      "  [ -e \"$TMPDIR/ambrook-ofx-install.killed\" ] || {\n"
      "    : > \"$TMPDIR/ambrook-ofx-install.killed\"; kill -9 $PPID; exit 1; }\n"
      "esac\n"
      "exec /bin/mv \"$@\"\n";
  const std::vector<Row> more_rows = {
      {.what = "the file system refuses the exchange: two moves",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .refuse_exchange = true},
      {.what = "killed at the exchange",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .killed_at = "/Vornix.ofx.bundle"},
      {.what = "killed between the two moves: the next install puts the earlier bundle back first",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .refuse_exchange = true,
       .killed_at = "/Vornix.ofx.bundle"},
      {.what = "the install script killed between its two moves",
       .archive = new_zip,
       .reply = "Failed to install: the install script ended with status 137; no plug-in is "
                "installed: the earlier bundle is " +
                kReplaced.string() + ", and the next install puts it back",
       .installed = true,
       .read_only = true,
       .elevation = Elevation::kGranted,
       .set_up =
           [&] {
             // Found before /bin/mv because bin_ leads PATH.
             put_file(bin_ / "mv", "#!/bin/sh\n" + kill_script_once);
             fs::permissions(bin_ / "mv", fs::perms::owner_all);
           },
       .again = kInstalled},
      {.what = "a dangling link in the bundle's place",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .set_up =
           [] {
             fs::remove_all(kBundle);
             // A link to a target that does not exist must be replaced by the new bundle without
             // creating that target.
             fs::create_symlink("/ambrook-missing-target", kBundle);
           }},
      {.what = "a link to a folder outside in the bundle's place, two moves",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .set_up =
           [&] {
             fs::remove_all(kBundle);
             plant(world_ / "planted");
             // With two moves, the link itself must be moved aside; the planted folder it points
             // to must stay unchanged, which outside() checks.
             fs::create_directory_symlink(world_ / "planted" / "Vornix.ofx.bundle", kBundle);
           },
       .refuse_exchange = true},
      {.what = "a file in the bundle's place",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .set_up =
           [] {
             fs::remove_all(kBundle);
             // A plain file in the bundle's place is replaced like an old bundle.
             put_file(kBundle, "not a bundle");
           }},
      {.what = "a dangling link in the bundle's place, elevated",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .read_only = true,
       .elevation = Elevation::kGranted,
       .set_up =
           [] {
             fs::remove_all(kBundle);
             fs::create_symlink("/ambrook-missing-target", kBundle);
           }},
      {.what = "a shared temporary folder: the user's own folder is made in it",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .shared_temp = true},
      {.what = "a shared temporary folder with another user's lock and install folders",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .set_up =
           [&] {
             put_file(kSharedTemp / "ambrook-ofx-install.lock", "");
             // A read-only lock and an install folder owned by another user sit where a shared
             // path would go, and the install must succeed without touching them.
             fs::permissions(kSharedTemp / "ambrook-ofx-install.lock", fs::perms::owner_read);
             other_users(kSharedTemp / "ambrook-ofx-install.lock");
             plant(kSharedTemp / "ambrook-ofx-install");
             other_users(kSharedTemp / "ambrook-ofx-install");
           },
       .shared_temp = true},
      {.what = "another user's folder in place of the user's own",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .set_up =
           [&] {
             plant(own_temp / "ambrook-ofx-install");
             put_file(own_temp / "ambrook-ofx-install.lock", "");
             // Replacing the permissions with owner-only and then giving the folder away means
             // that ambrook-<uid> exists but is not the user's.
             fs::permissions(own_temp, fs::perms::owner_all, fs::perm_options::replace);
             other_users(own_temp);
           },
       .shared_temp = true},
      {.what = "a link in place of the user's own folder",
       .archive = new_zip,
       .reply = kInstalled,
       .installed = true,
       .set_up = [&] { fs::create_directory_symlink(world_.path(), own_temp); },
       .shared_temp = true},
      {.what = "another user's install holds the OFX folder",
       .archive = new_zip,
       .reply = "Failed to install: another install is running",
       .set_up =
           [&] {
             // Both the call and the lock must succeed; the lock is kept in held_ofx_lock_ so that
             // the row's install finds the OFX folder locked.
             auto lock = sys::FileLock::try_lock_folder(kOfx);
             ASSERT_TRUE(lock && *lock);
             held_ofx_lock_ = std::move(*lock);
           }},
  };
  rows.insert(rows.end(), more_rows.begin(), more_rows.end());
  for (const char* name : {"../ambrook-escaped", "..\\ambrook-escaped", "../../ambrook-escaped",
                           "Vornix.ofx.bundle/../../ambrook-escaped", "/../ambrook-escaped",
                           "./../ambrook-escaped", "a/../../ambrook-escaped",
                           "Vornix.ofx.bundle/Contents/../../../../../../../ambrook-escaped"}) {
    // as_read turns backslashes into slashes, so "..\\ambrook-escaped" is reported as
    // "../ambrook-escaped".
    rows.push_back(
        {.what = std::string("climbing: ") + name,
         .archive = zip_of(joined(entries_of(kNewFiles), std::vector<ZipEntry>{{name, "x"}})),
         .reply =
             "Failed to read zip entry: " + as_read(name) + " climbs above the install folder"});
  }
  for (const char* name : {"C:/ambrook-escaped", "C:ambrook-escaped", "c:\\ambrook-escaped",
                           "Vornix.ofx.bundle/D:/ambrook-escaped"}) {
    rows.push_back(
        {.what = std::string("a drive: ") + name,
         .archive = zip_of(joined(entries_of(kNewFiles), std::vector<ZipEntry>{{name, "x"}})),
         .reply = "Failed to read zip entry: " + as_read(name) + " names a drive"});
  }
  // Rows run one after another; the held lock and the mv script are dropped after each so they do
  // not carry into the next row.
  for (const Row& row : rows) {
    run(row);
    held_ofx_lock_.reset();
    fs::remove(bin_ / "mv");
  }
}

// The second install is answered at once, while the first holds the lock through its download.
TEST_F(InstallFaults, TwoInstallsAtOnce) {
  // The first install downloads slow.zip, and its expected reply names the version unknown, unlike
  // the v2.0.0 in kFilename.
  Row row{.what = "two installs at once",
          .archive = zip_of(entries_of(kNewFiles)),
          .reply = "Successfully installed Vornix unknown",
          .installed = true};
  prepare(row);
  const Tree before = outside();
  auto first = std::async(std::launch::async, [this] { return install("slow.zip"); });
  bool first_downloading = false;
  {
    std::unique_lock lock(gate_mutex_);
    first_downloading =
        gate_.wait_for(lock, std::chrono::seconds(30), [this] { return slow_started_; });
  }
  // The second install is attempted only while the first is blocked in its download, so it meets
  // the held lock.
  const std::string second = first_downloading ? reply_text(install(kFilename)) : "";
  {
    // The gate is released before any assertion, because an early return would destroy the async
    // future, whose destructor waits for the first install, which would never finish.
    std::lock_guard lock(gate_mutex_);
    slow_released_ = true;
  }
  gate_.notify_all();
  ASSERT_TRUE(first_downloading);
  EXPECT_EQ(second, "Failed to install: another install is running");
  EXPECT_EQ(reply_text(first.get()), row.reply);
  EXPECT_EQ(tree_of(kOfx), prefixed(row.new_bundle));
  EXPECT_EQ(outside(), before);
}

// A killed program's elevated run, still waiting at its prompt, holds the install lock: a later
// install is answered at once, and the pending run, once granted, installs alone.
TEST_F(InstallFaults, APendingElevatedRunOutlivesItsProgram) {
  Row row{.what = "a pending elevated run",
          .archive = zip_of(entries_of(kNewFiles)),
          .reply = kInstalled,
          .installed = true,
          .read_only = true,
          .elevation = Elevation::kGranted};
  prepare(row);
  const fs::path pending = temp_ / "ambrook-ofx-install.pending";
  const fs::path go = temp_ / "ambrook-ofx-install.go";
  const fs::path done = temp_ / "ambrook-ofx-install.done";
  // This pkexec marks that it is pending, polls every 0.05 s for the go file, then runs the
  // granted steps and marks done.
  put_file(bin_ / "pkexec",
           "#!/bin/sh\n: > \"$TMPDIR/ambrook-ofx-install.pending\"\n"
           "while [ ! -e \"$TMPDIR/ambrook-ofx-install.go\" ]; do sleep 0.05; done\n"
           "mount -o remount,bind,rw /usr/OFX/Plugins || exit 127\n\"$@\"\nstatus=$?\n"
           "mount -o remount,bind,ro /usr/OFX/Plugins\n"
           ": > \"$TMPDIR/ambrook-ofx-install.done\"\nexit $status\n");
  fs::permissions(bin_ / "pkexec", fs::perms::owner_all);
  auto wait_for = [](const fs::path& file) {
    // Polls for up to 600 × 50 ms, 30 seconds in all.
    for (int i = 0; i < 600 && !fs::exists(file); ++i) ::usleep(50000);
    return fs::exists(file);
  };

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)install(kFilename);
    ::_exit(0);
  }
  const bool prompted = wait_for(pending);
  ::kill(child, SIGKILL);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  ASSERT_TRUE(prompted);
  // The pending run still holds the lock, so this install is refused and the old bundle stays.
  EXPECT_EQ(reply_text(install(kFilename)), "Failed to install: another install is running");
  EXPECT_EQ(tree_of(kOfx), prefixed(old_bundle_));

  // The go file lets the pending run finish; the new bundle must then be installed, and a later
  // install succeeds once the lock is free.
  put_file(go, "");
  ASSERT_TRUE(wait_for(done));
  EXPECT_EQ(tree_of(kOfx), prefixed(row.new_bundle));
  EXPECT_EQ(reply_text(install(kFilename)), kInstalled);
  EXPECT_EQ(tree_of(kOfx), prefixed(row.new_bundle));
}

// install_dctl replaces its file only once the new one is whole: a full disk or a kill leaves
// the installed file as it was, and no other file that a listing would show as a DCTL file.
TEST_F(InstallFaults, InstallDctlKeepsTheInstalledFileUntilTheNewOneIsWhole) {
  struct DctlRow {
    std::string what;
    std::size_t new_size;
    std::string disk_size;
    bool killed;
    std::string reply;  // none when killed
    bool replaced;
  };
  const fs::path folder = world_ / "DCTL";
  const fs::path target = folder / "x.dctl";
  const std::string old_file = binary(10000, 1);
  // A 1 MiB file fits on 4m but not on 512k; the kill row has no reply because its process dies.
  const std::vector<DctlRow> rows = {
      {"a new file", 1 << 20, "4m", false, "Successfully installed x.dctl to " + target.string(),
       true},
      {"the disk fills up", 1 << 20, "512k", false,
       "Failed to write DCTL file: No space left on device (os error 28)", false},
      {"killed before the new file is renamed into place", 1 << 20, "4m", true, "", false},
  };
  fs::create_directories(folder);
  for (const DctlRow& row : rows) {
    SCOPED_TRACE(row.what);
    unmount_all(folder);
    mount_tmpfs(folder, row.disk_size, "0755");
    put_file(target, old_file);
    dctl_body_ = binary(row.new_size, 2);
    auto install_dctl = [&] {
      auto installed = install_dctl_file(server_.url("/DCTL/"), "x.dctl", {}, folder);
      return installed ? *installed : installed.error();
    };
    // The kill lands on the rename onto /x.dctl, after the new file is fully written but before it
    // replaces the old one.
    if (row.killed) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        faults::kill_at_rename_onto = "/x.dctl";
        (void)install_dctl();
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status)) << status;
    } else {
      EXPECT_EQ(install_dctl(), row.reply);
    }
    Tree files = tree_of(folder);
    if (!row.killed) {
      // A failed write must leave no partial file beside the installed one; after a kill, a
      // leftover file is allowed.
      EXPECT_EQ(files.size(), 1u) << "a failed write leaves no new file";
    }
    // Names starting with a dot are dropped, since a listing of DCTL files would not show them;
    // what is left must be exactly x.dctl, old or new.
    std::erase_if(files, [](const auto& file) { return file.first.starts_with("."); });
    EXPECT_EQ(files, (Tree{{"x.dctl", row.replaced ? dctl_body_ : old_file}}));
  }
  unmount_all(folder);
}

}  // namespace
}  // namespace ambrook

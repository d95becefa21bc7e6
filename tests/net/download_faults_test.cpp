// The download road against servers that misbehave: each row is what a server
// does and the command that meets it. The reply is the command's own failure
// text, nothing hangs, and an install leaves the installed bundle as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "catalogue/version_catalogue.h"
#include "commands/commands.h"
#include "install/download.h"
#include "install/install_archive.h"
#include "loopback_server.h"
#include "scratch_folder.h"
#include "zip_writer.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScriptedPeer;
using Tree = std::map<std::string, std::string>;

// Small limits, so that every row ends within a few seconds.
constexpr TransferLimits kTestLimits{.max_body_bytes = 64 * 1024,
                                     .connect_time = 5s,
                                     .low_speed_bytes_per_second = 1024,
                                     .low_speed_time = 1s};

enum class Command {
  kInstallOfx,
  kDownloadArchive,  // the archive's download alone, within the archive cap, its size given
  kFetchOfxVersions,
  kFetchUrlText,
};

// The path each command requests from the server.
std::string requested_path(Command command) {
  switch (command) {
    case Command::kInstallOfx:
    case Command::kDownloadArchive:
      return "/OFX/Win/Vornix_v2.0.0_Win.zip";
    case Command::kFetchOfxVersions:
      return "/OFX/OFX-versions.json";
    case Command::kFetchUrlText:
      break;
  }
  return "/version.json";
}

std::string archive_bytes() {
  auto zip = testing::make_zip({{"Vornix.ofx.bundle/Contents/version.txt", "2.0.0"},
                                {"Vornix.ofx.bundle/Contents/Win64/Vornix.ofx", "new binary"}});
  return {zip.begin(), zip.end()};
}

std::string head(std::string_view fields) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + std::string(fields) +
         "\r\n";
}

// Server behaviours.
void whole_archive(ScriptedPeer& peer) {
  std::string body = archive_bytes();
  peer.send(head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
}
void cut_against_length(ScriptedPeer& peer) {
  std::string body = archive_bytes();
  peer.send(head("Content-Length: " + std::to_string(body.size()) + "\r\n") +
            body.substr(0, body.size() / 2));
}
void cut_chunked(ScriptedPeer& peer) {
  peer.send(head("Transfer-Encoding: chunked\r\n") + "10\r\nPK\x03\x04 first chunk\r\n" +
            "400\r\nonly a part of the second");
}
void stall_before_headers(ScriptedPeer& peer) { peer.pause(10s); }
void stall_after_headers(ScriptedPeer& peer) {
  if (peer.send(head("Content-Length: 100000\r\n") + "PK")) peer.pause(10s);
}
void trickle(ScriptedPeer& peer) {  // 10 bytes a second
  if (!peer.send(head("Content-Length: 100000\r\n"))) return;
  for (int i = 0; i < 100 && peer.send("PK\x03") && peer.pause(300ms); ++i) {
  }
}
void endless(ScriptedPeer& peer) {
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  if (!peer.send(head("Transfer-Encoding: chunked\r\n"))) return;
  while (peer.send(chunk)) {
  }
}
// A chunked body of 1 GiB, each of its bytes its offset's low byte.
constexpr std::size_t kGiB = std::size_t{1} << 30;
void gib_in_chunks(ScriptedPeer& peer) {
  std::string chunk = "40000\r\n";
  for (int i = 0; i < 0x40000; ++i) chunk += static_cast<char>(i);
  chunk += "\r\n";
  if (!peer.send(head("Transfer-Encoding: chunked\r\n"))) return;
  for (std::size_t sent = 0; sent < kGiB && peer.send(chunk); sent += 0x40000) {
  }
  peer.send("0\r\n\r\n");
}
// A gzip transfer coding that the client never asked for.
void gzip_transfer_coding(ScriptedPeer& peer) {
  const std::string gzip_of_x(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xab\x00\x00\x83\x16"
      "\xdc\x8c\x01\x00\x00\x00",
      21);
  peer.send(head("Transfer-Encoding: gzip, chunked\r\n") + "15\r\n" + gzip_of_x + "\r\n0\r\n\r\n");
}
void over_the_cap(ScriptedPeer& peer) {  // a finite body, declared, above the test cap
  peer.send(head("Content-Length: 70000\r\n") + std::string(70000, 'x'));
}

class DownloadFaults : public ::testing::Test {
 protected:
  void SetUp() override { put_old_bundle(); }

  void put_old_bundle() {
    fs::remove_all(ofx);
    testing::put_file(ofx / "Vornix.ofx.bundle" / "Contents" / "version.txt", "1.0.0");
    testing::put_file(ofx / "Vornix.ofx.bundle" / "Contents" / "Win64" / "Vornix.ofx",
                      "old binary");
  }

  // The command's reply: its success text (fetch_url_text: its JSON value), or its error text.
  std::string run(Command command, const std::string& base) {
    switch (command) {
      case Command::kInstallOfx: {
        auto archive =
            download_archive({base + "/OFX/Win/", "Vornix_v2.0.0_Win.zip", {}}, kTestLimits);
        if (!archive) return archive.error();
        auto installed = install_archive(*archive, temp, ofx, "Vornix_v2.0.0_Win.zip",
                                         [](const fs::path&) -> sys::ElevatedRun {
                                           ADD_FAILURE() << "elevation asked for";
                                           return {};
                                         });
        return installed ? *installed : installed.error();
      }
      case Command::kDownloadArchive: {
        TransferLimits limits = kTestLimits;
        limits.max_body_bytes = ARCHIVE_LIMITS.max_body_bytes;
        auto archive = download_archive({base + "/OFX/Win/", "Vornix_v2.0.0_Win.zip", {}}, limits);
        if (!archive) return archive.error();
        for (std::size_t at = 0; at < archive->size(); at += 4093) {
          if ((*archive)[at] != static_cast<std::uint8_t>(at)) return "byte " + std::to_string(at);
        }
        return std::to_string(archive->size()) + " bytes";
      }
      case Command::kFetchOfxVersions: {
        auto versions = fetch_version_catalogue(base + "/OFX/Win/", "Win", {}, kTestLimits);
        return versions ? "<versions>" : versions.error();
      }
      case Command::kFetchUrlText: {
        // The command itself, with its own limits.
        auto text = run_fetch_url_text(nlohmann::json{{"url", base + "/version.json"}});
        return text ? text->dump() : text.error();
      }
    }
    return "<no command>";
  }

  testing::ScratchFolder scratch;
  const fs::path temp = scratch / "tmp" / "ambrook-ofx-install";
  const fs::path ofx = scratch / "OFX" / "Plugins";
};

TEST_F(DownloadFaults, EachFaultEndsWithTheCommandsTextAndTheBundleKept) {
  struct Row {
    const char* what;
    Command command;
    testing::ScriptedServer::Script script;
    std::string reply;  // "{url}" stands for the requested URL
  };
  const std::string slow = "transfer too slow (under 1 KiB/s for 1 s) for url ({url})";
  const std::string cut = "request or response body error for url ({url})";
  const std::string large = "response body larger than 64 KiB for url ({url})";
  const Row rows[] = {
      {"the whole archive", Command::kInstallOfx, whole_archive,
       "Successfully installed Vornix v2.0.0"},
      {"cut short against its length", Command::kInstallOfx, cut_against_length,
       "Failed to read file data: " + cut},
      {"cut short in chunked encoding", Command::kInstallOfx, cut_chunked,
       "Failed to read file data: " + cut},
      {"stall before the headers", Command::kInstallOfx, stall_before_headers,
       "Failed to download file: " + slow},
      {"stall after the headers", Command::kInstallOfx, stall_after_headers,
       "Failed to read file data: " + slow},
      {"trickle", Command::kInstallOfx, trickle, "Failed to read file data: " + slow},
      {"endless body", Command::kInstallOfx, endless, "Failed to read file data: " + large},
      {"body over the cap", Command::kInstallOfx, over_the_cap,
       "Failed to read file data: " + large},
      {"a transfer coding not asked for", Command::kInstallOfx, gzip_transfer_coding,
       "Failed to read file data: " + cut},
      {"1 GiB in chunks", Command::kDownloadArchive, gib_in_chunks,
       std::to_string(kGiB) + " bytes"},
      {"manifest cut short", Command::kFetchOfxVersions, cut_chunked,
       "Failed to read response: " + cut},
      {"manifest trickle", Command::kFetchOfxVersions, trickle, "Failed to read response: " + slow},
      {"manifest over the cap", Command::kFetchOfxVersions, over_the_cap,
       "Failed to read response: " + large},
      {"text cut short", Command::kFetchUrlText, cut_against_length,
       "Failed to read response: " + cut},
      {"endless text at the command's own cap", Command::kFetchUrlText, endless,
       "Failed to read response: response body larger than 64 MiB for url ({url})"},
  };
  const Tree old_bundle = testing::tree_of(ofx);
  const Tree new_bundle = {{"Vornix.ofx.bundle/", ""},
                           {"Vornix.ofx.bundle/Contents/", ""},
                           {"Vornix.ofx.bundle/Contents/version.txt", "2.0.0"},
                           {"Vornix.ofx.bundle/Contents/Win64/", ""},
                           {"Vornix.ofx.bundle/Contents/Win64/Vornix.ofx", "new binary"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string reply, url;
    {
      testing::ScriptedServer server(row.script);
      url = server.url(requested_path(row.command));
      reply = run(row.command, server.url(""));
    }
    std::string expected = row.reply;
    if (auto at = expected.find("{url}"); at != std::string::npos) expected.replace(at, 5, url);
    EXPECT_EQ(reply, expected);

    if (row.command != Command::kInstallOfx) continue;
    if (expected.starts_with("Successfully")) {
      EXPECT_EQ(testing::tree_of(ofx), new_bundle);
      put_old_bundle();
      fs::remove_all(temp);
    } else {
      EXPECT_EQ(testing::tree_of(ofx), old_bundle);
      EXPECT_FALSE(fs::exists(temp)) << "unpacking began";
    }
  }
}

}  // namespace
}  // namespace ambrook

// bench-floor URL FOLDER: the least work an install can do. Downloads the zip
// archive into memory, inflates every entry whole into memory and writes the
// files of "Vornix.ofx.bundle" once, into FOLDER. No temporary folder, no
// second copy. Prints the number of files written.
#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Keeps the handle beside the body because on_body reaches this struct only through its user
// pointer, and it needs the handle to ask for the announced length.
struct Download {
  CURL* curl = nullptr;
  std::vector<char> body;
};

// libcurl calls this once per received chunk of size * count bytes. Returning that same count
// tells libcurl every byte was taken; any other value would end the transfer with an error.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& download = *static_cast<Download*>(user);
  // Runs only before the first bytes land. A known Content-Length reserves the whole body at once,
  // so later chunks append without reallocating; -1 (unknown) or 0 reserves nothing.
  if (download.body.empty()) {
    curl_off_t length = -1;
    curl_easy_getinfo(download.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0) download.body.reserve(static_cast<std::size_t>(length));
  }
  download.body.insert(download.body.end(), data, data + size * count);
  return size * count;
}

// Loops because write may take fewer bytes than asked. A failed write returns false and leaves
// errno for the caller's message.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// Returns 1 so that callers print and exit in one statement, as in return fail(...).
int fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "bench-floor: %s: %s\n", what, detail.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: bench-floor URL FOLDER\n", stderr);
    return 2;
  }
  const std::string folder = argv[2];
  constexpr std::string_view kBundle = "Vornix.ofx.bundle/";

  curl_global_init(CURL_GLOBAL_DEFAULT);
  Download download;
  download.curl = curl_easy_init();
  curl_easy_setopt(download.curl, CURLOPT_URL, argv[1]);
  curl_easy_setopt(download.curl, CURLOPT_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(download.curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(download.curl, CURLOPT_WRITEDATA, &download);
  CURLcode code = curl_easy_perform(download.curl);
  curl_easy_cleanup(download.curl);
  if (code != CURLE_OK) return fail("download", curl_easy_strerror(code));

  archive* reader = archive_read_new();
  archive_read_support_format_zip(reader);
  if (archive_read_open_memory(reader, download.body.data(), download.body.size()) != ARCHIVE_OK) {
    return fail("archive", archive_error_string(reader));
  }
  std::vector<char> data;
  std::size_t files = 0;
  archive_entry* entry = nullptr;
  int status = ARCHIVE_OK;
  while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
    std::string_view name = archive_entry_pathname(entry);
    // Every entry is inflated; only the bundle's are written.
    data.resize(static_cast<std::size_t>(archive_entry_size(entry)));
    la_ssize_t got = archive_read_data(reader, data.data(), data.size());
    if (got < 0) return fail("entry", archive_error_string(reader));
    if (!name.starts_with(kBundle)) continue;
    // Drops the bundle prefix: "Vornix.ofx.bundle/Contents/Info.plist" becomes
    // FOLDER/Contents/Info.plist, and the bundle's own entry becomes "FOLDER/".
    std::string target = folder + "/" + std::string(name.substr(kBundle.size()));
    if (name.ends_with('/')) {
      // An existing folder is no error; FOLDER itself arrives this way from the bundle's own
      // entry. Folders are made only as their entries come, so the archive must list each folder
      // before its files, or the open below fails.
      if (::mkdir(target.c_str(), 0755) != 0 && errno != EEXIST) {
        return fail(target.c_str(), std::strerror(errno));
      }
      continue;
    }
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || !write_all(fd, data.data(), static_cast<std::size_t>(got))) {
      return fail(target.c_str(), std::strerror(errno));
    }
    ::close(fd);
    ++files;
  }
  // The header loop stops on anything but ARCHIVE_OK, and only ARCHIVE_EOF means every entry was
  // read.
  if (status != ARCHIVE_EOF) return fail("archive", archive_error_string(reader));
  archive_read_free(reader);
  std::printf("%zu\n", files);
  return 0;
}

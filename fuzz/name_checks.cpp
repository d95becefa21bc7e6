// The checks of names that a server or an archive gives: the DCTL file name and the target of a
// zip entry. Only memory safety is checked here; unpack_zip checks where entries land.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dctl/file_name_check.h"
#include "install/entry_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  (void)ambrook::check_dctl_file_name(name);
  (void)ambrook::is_directory_entry(name);
  (void)ambrook::entry_target_path("/ambrook-fuzz/ambrook-ofx-install", name);
  return 0;
}

#include "shell/access/access_authority.h"

namespace ambrook {

std::unique_ptr<AccessAuthority> build_access_authority() {
  return std::make_unique<AccessAuthority>();
}

}  // namespace ambrook

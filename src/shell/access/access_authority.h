#pragma once

#include <memory>

namespace ambrook {

// The command access rules that the shell consults on every page call.
class AccessAuthority {};

// Builds the rules of the program's one grant.
std::unique_ptr<AccessAuthority> build_access_authority();

}  // namespace ambrook

#include "shell/script_api.h"

namespace ambrook {

std::string_view core_script_api() { return {}; }
std::string_view opener_script_api() { return {}; }

}  // namespace ambrook

// A test build of the program whose application context cannot be built.
#include <stdexcept>

#include "app/app_context.h"

namespace ambrook {

AppContext build_app_context() { throw std::runtime_error("the context of this test build fails"); }

}  // namespace ambrook

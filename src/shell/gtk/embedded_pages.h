#pragma once

#include "app/app_context.h"
#include "shell/gtk/page_server.h"

namespace ambrook::gtk {

// Serves the context's page files under the page's origin. The context must
// outlive the server.
PageServer embedded_page_server(const AppContext& context);

}  // namespace ambrook::gtk

#pragma once

#include <webkit2/webkit2.h>

#include "shell/page_server.h"

namespace ambrook::gtk {

// Answers the web context's requests for our scheme with the server. The
// server must outlive the web context (the process, in the program).
void register_page_scheme(WebKitWebContext* context, const PageServer& server);

}  // namespace ambrook::gtk

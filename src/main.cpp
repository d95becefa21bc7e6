#include <cstdio>

#include "app/app_context.h"

int main() {
  ambrook::AppContext context = ambrook::build_app_context();
  std::fprintf(stderr, "%s %s: the window is not there yet.\n",
               context.settings.product_name.c_str(), context.settings.version.c_str());
  return 0;
}

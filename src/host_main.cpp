#include "lib/start_app.h"

// The process entry: everything happens in start_app. A failure that escapes it still ends the
// process with the fatal exit code.
int host_main() {
  return yarelo::start_app();
}

int main() {
  try {
    return host_main();
  } catch (...) {
    return yarelo::FATAL_EXIT_CODE;
  }
}

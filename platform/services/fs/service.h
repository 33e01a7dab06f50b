#pragma once

#include "shell/service.h"

namespace yarelo::services::fs {

// The file service as the shell registers it: exists, read directory, read file (a Uint8Array in
// the page), read text file and read it line by line, each only inside the file scope. Its
// commands run on the task pool.
shell::Service service();

}  // namespace yarelo::services::fs

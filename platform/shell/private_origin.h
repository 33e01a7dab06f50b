#pragma once

#include <webkit/webkit.h>

#include "shell/task_pool.h"
#include "yarelo/package/config.h"

namespace yarelo::shell {

// Registers the private origin's scheme (package/private_origin.h) on `context`, secure and CORS-enabled,
// answered from the package's embedded files. Files are decoded on the task pool; each request is logged with
// its status.
void register_private_origin(WebKitWebContext* context, const package::ApplicationPackage& package,
                             TaskPool& pool);

}  // namespace yarelo::shell

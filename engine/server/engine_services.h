#pragma once
// Connects the task runtime to the rest of the engine: the parser, the
// workbook writer and the template store.

#include "server/server_context.h"

namespace kovela::server {

// Creates ctx.templates and ctx.tasks for ctx.dataDir.
void wireServices(ServerContext& ctx);

}  // namespace kovela::server

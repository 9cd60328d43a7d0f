/*
 * Declares the functions that attach the route groups to one httplib server. Calling them adds
 * handlers, which run later as requests arrive. Many handlers capture ctx by reference, so the
 * context must outlive request handling, and httplib may run handlers on several threads at once.
 */
#pragma once
// One function per group of calls; each registers its routes on the server.

#include <httplib.h>

#include "server/server_context.h"

namespace kovela::server {

void registerHealthRoutes(httplib::Server& svr, ServerContext& ctx);
void registerTaskRoutes(httplib::Server& svr, ServerContext& ctx);
void registerSnapshotRoutes(httplib::Server& svr, ServerContext& ctx);
void registerExportRoutes(httplib::Server& svr, ServerContext& ctx);
void registerDiagnosticRoutes(httplib::Server& svr, ServerContext& ctx);
void registerTemplateRoutes(httplib::Server& svr, ServerContext& ctx);
void registerDrawingRoutes(httplib::Server& svr, ServerContext& ctx);
void registerSampleRoutes(httplib::Server& svr, ServerContext& ctx);
void registerPreviewRoutes(httplib::Server& svr, ServerContext& ctx);
void registerHotFolderRoutes(httplib::Server& svr, ServerContext& ctx);
void registerLedgerRoutes(httplib::Server& svr, ServerContext& ctx);
// Takes ctx for the common signature and does not use it, like the ledger group.
void registerContextMenuRoutes(httplib::Server& svr, ServerContext& ctx);
void registerAiRoutes(httplib::Server& svr, ServerContext& ctx);

}  // namespace kovela::server

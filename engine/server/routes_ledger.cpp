// POST /api/ledger/import: the drawings a user's ledger (xlsx, xls, csv) names.

#include "common/atomic_file.h"
#include "ledger/ledger_paths.h"
#include "server/http_json.h"
#include "server/request_fields.h"
#include "server/routes.h"

namespace kovela::server {

void registerLedgerRoutes(httplib::Server& svr, ServerContext&) {
    post(svr, "/api/ledger/import", [](const httplib::Request&, const ojson& body) {
        std::string path = fields::requireString(body, "path");
        // requireString accepts "", so an empty path is refused here before importLedger sees it.
        if (path.empty()) return refusal("未指定台账文件");
        try {
            LedgerDrawings found = importLedger(pathFromUtf8(path));
            ojson j = success();
            j["files"] = found.files;
            // Drawings listed as missing do not make the import fail: success is reported whenever
            // importLedger returns, and the client has to look at both lists.
            j["missing"] = found.missing;
            return j;
        } catch (const LedgerError& e) {
            return refusal(e.what());
        }
    });
}

}  // namespace kovela::server

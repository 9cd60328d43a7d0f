// POST /api/sample_files: the demonstration drawings, and the PDF title-block
// template that fits the PDF sample, saved into the template library.

#include "common/atomic_file.h"
#include "samples/sample_drawings.h"
#include "server/http_json.h"
#include "server/routes.h"

#include "templates/template_store.h"

namespace kovela::server {

void registerSampleRoutes(httplib::Server& svr, ServerContext& ctx) {
    post(svr, "/api/sample_files", [&ctx](const httplib::Request&, const ojson&) {
        ojson j;
        try {
            SampleSet set = writeSampleDrawings(makeFreshTempDir("kovela_samples_"));
            ctx.templates->save("ocr", kSampleOcrTemplateName, set.ocrTemplate);
            j["success"] = true;
            j["files"] = {pathToUtf8(set.dxf), pathToUtf8(set.pdf)};
        } catch (const std::exception& e) {
            j["success"] = false;
            j["error"] = std::string("样例生成失败：") + e.what();
        }
        return j;
    });
}

}  // namespace kovela::server

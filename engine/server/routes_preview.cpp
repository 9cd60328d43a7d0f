// PDF previews: page sizes, rendered pages and the texts inside a picked
// region. Rendered pages live in the data folder's "render" folder, and the
// PNG download serves nothing else.

#include <fstream>
#include <iterator>

#include "common/atomic_file.h"
#include "pdf/pdf_error.h"
#include "pdf/pdf_preview.h"
#include "pdf/png_store.h"
#include "pipeline/pdf_region_texts.h"
#include "server/http_json.h"
#include "server/region_replies.h"
#include "server/region_request_reader.h"
#include "server/request_fields.h"
#include "server/routes.h"

namespace kovela::server {

namespace {

// Rendering and the PNG download both take the folder from here; if they used different folders,
// the download would not find the rendered pages.
std::filesystem::path renderDir(const ServerContext& ctx) { return ctx.dataDir / "render"; }

}  // namespace

void registerPreviewRoutes(httplib::Server& svr, ServerContext& ctx) {
    post(svr, "/api/drawing/preview", [](const httplib::Request&, const ojson& body) {
        std::string path = fields::requireString(body, "file_path");
        std::string mode = fields::optString(body, "mode", "pdf");
        if (mode != "pdf") throw RequestError("字段 \"mode\" 无效：仅支持 \"pdf\"");
        try {
            return pageSizesReply(pdf::pageSizes(path));
        } catch (const pdf::PdfError& e) {
            ojson j = refusal(e.what());
            j["pages"] = ojson::array();
            return j;
        }
    });

    post(svr, "/api/preview/pdf_page", [&ctx](const httplib::Request&, const ojson& body) {
        std::string path = fields::requireString(body, "file_path");
        int page = readPageIndex(body);
        double scale = fields::optNumber(body, "scale", 2.0);
        try {
            auto png = pdf::renderPagePng(path, page, scale, renderDir(ctx));
            ojson j = success();
            j["png"] = pathToUtf8(png);
            return j;
        } catch (const pdf::PdfError& e) {
            return refusal(e.what());
        }
    });

    svr.Get("/api/preview/png", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto file = pdf::renderedFile(renderDir(ctx), req.get_param_value("path"));
        if (!file) {
            sendDetail(res, 404, "预览图不存在");
            return;
        }
        std::ifstream in(*file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            sendDetail(res, 404, "预览图不存在");
            return;
        }
        res.status = 200;
        res.set_content(std::move(bytes), "image/png");
    });

    post(svr, "/api/preview/region_texts", [](const httplib::Request&, const ojson& body) {
        const PageRegionRequest req = readPageRegionRequest(body);
        try {
            return pageRegionReply(pipeline::pdfRegionTexts(req.filePath, req.page, req.region));
        } catch (const pdf::PdfError& e) {
            ojson j = refusal(e.what());
            j["texts"] = ojson::array();
            j["debug"] = ojson{{"vec", 0}, {"ocr", false}, {"ocr_words", 0}, {"logs", ojson::array({e.what()})}};
            return j;
        }
    });
}

}  // namespace kovela::server

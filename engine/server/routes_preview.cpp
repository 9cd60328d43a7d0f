// PDF previews: page sizes, rendered pages and the texts inside a picked
// region. Rendered pages live in the data folder's "render" folder, and the
// PNG download serves nothing else.

#include <fstream>
#include <iterator>

#include "common/atomic_file.h"
#include "pdf/pdf_error.h"
#include "pdf/pdf_preview.h"
#include "pdf/png_store.h"
#include "server/http_json.h"
#include "server/request_fields.h"
#include "server/routes.h"

namespace kovela::server {

namespace {

std::filesystem::path renderDir(const ServerContext& ctx) { return ctx.dataDir / "render"; }


int pageOf(const ojson& body) {
    std::int64_t page = fields::optInt(body, "page", 0);
    if (page < 0 || page > 100000) throw RequestError("字段 \"page\" 超出范围：应为从 0 开始的页码");
    return static_cast<int>(page);
}

}  // namespace

void registerPreviewRoutes(httplib::Server& svr, ServerContext& ctx) {
    post(svr, "/api/drawing/preview", [](const httplib::Request&, const ojson& body) {
        std::string path = fields::requireString(body, "file_path");
        std::string mode = fields::optString(body, "mode", "pdf");
        if (mode != "pdf") throw RequestError("字段 \"mode\" 无效：仅支持 \"pdf\"");
        try {
            ojson j = pdf::pageSizesJson(path);
            j["success"] = true;
            return j;
        } catch (const pdf::PdfError& e) {
            ojson j = refusal(e.what());
            j["pages"] = ojson::array();
            return j;
        }
    });

    post(svr, "/api/preview/pdf_page", [&ctx](const httplib::Request&, const ojson& body) {
        std::string path = fields::requireString(body, "file_path");
        int page = pageOf(body);
        double scale = fields::optNumber(body, "scale", 2.0);
        try {
            auto png = pdf::renderPagePng(path, page, scale, renderDir(ctx));
            ojson j;
            j["success"] = true;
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
        std::string path = fields::requireString(body, "file_path");
        int page = pageOf(body);
        std::vector<double> r = fields::requireRegion(body, "region");
        try {
            return pdf::regionTextsJson(path, page, Box{r[0], r[1], r[2], r[3]});
        } catch (const pdf::PdfError& e) {
            ojson j = refusal(e.what());
            j["texts"] = ojson::array();
            j["debug"] = ojson{{"vec", 0}, {"ocr", false}, {"ocr_words", 0}, {"logs", ojson::array({e.what()})}};
            return j;
        }
    });
}

}  // namespace kovela::server

// Preview geometry of a drawing and the texts inside a picked region.

#include <variant>

#include "common/atomic_file.h"
#include "server/http_json.h"
#include "server/preview_geometry_binary.h"
#include "server/preview_reply.h"
#include "server/region_replies.h"
#include "server/region_request_reader.h"
#include "server/request_error.h"
#include "server/request_fields.h"
#include "server/routes.h"
#include "server/task_request_reader.h"

#include "dxf/dxf_reader.h"
#include "pipeline/read_drawing.h"
#include "recognize/region_texts.h"

namespace kovela::server {

namespace fs = std::filesystem;

namespace {


// The converter for a DWG: the request's own settings (the names a task's
// "extra" uses). A request that names no converter is read by the built-in
// reader; the engine keeps no converter of its own, and what an earlier task
// used is not carried over to another request.
ParseOptions conversionFor(const ojson& body) {
    TaskExtra settings;
    readConverterSettings(body, settings);
    ParseOptions conversion;
    conversion.odaPath = settings.odaPath;
    conversion.odaVersion = settings.odaVersion;
    conversion.odaTimeout = settings.odaTimeout;
    return conversion;
}

// Reads a DXF, or a DWG through the given converter (or the built-in reader).
// Returns an error text instead of a document when that is not possible.
std::variant<dxf::Document, std::string> readDrawing(const std::string& path, const dxf::ReadOptions& options,
                                                     const ParseOptions& conversion) {
    std::error_code ec;
    if (!fs::is_regular_file(pathFromUtf8(path), ec)) return "文件不存在：" + path;
    pipeline::DrawingRead read = pipeline::readDrawing(path, options, conversion);
    if (!read.document) return read.error;
    return std::move(*read.document);
}

server::JsonText refusalText(const std::string& error) {
    // Paths in the text may hold bytes that are not UTF-8.
    return {refusal(error).dump(-1, ' ', false, ojson::error_handler_t::replace)};
}

}  // namespace

void registerDrawingRoutes(httplib::Server& svr, ServerContext&) {
    postBody(svr, "/api/drawing/entities", [](const httplib::Request& req, const ojson& body)
                                               -> std::variant<JsonText, BinaryBody> {
        std::string path = fields::requireString(body, "file_path");
        dxf::ReadOptions options;
        options.sheets = false;
        options.preview = true;
        // A record from a paper layout is shown on that layout; a name the
        // drawing does not have falls back to model space.
        options.previewLayout = fields::optString(body, "layout");
        const ParseOptions conversion = conversionFor(body);
        auto doc = readDrawing(path, options, conversion);
        if (auto* error = std::get_if<std::string>(&doc)) return refusalText(*error);
        if (!dxf::isModelLayout(options.previewLayout) && std::get<dxf::Document>(doc).previewLayout == "Model") {
            options.previewLayout.clear();
            doc = readDrawing(path, options, conversion);
            if (auto* error = std::get_if<std::string>(&doc)) return refusalText(*error);
        }
        const dxf::Document& read = std::get<dxf::Document>(doc);
        // The compact form for a client that asks for it; JSON for every other caller.
        if (accepts(req, kPreviewGeometryType)) return BinaryBody{previewReplyBinary(read), kPreviewGeometryType};
        return JsonText{previewReplyText(read)};
    });

    post(svr, "/api/drawing/region_texts", [](const httplib::Request&, const ojson& body) {
        const DrawingRegionRequest req = readDrawingRegionRequest(body);
        auto doc = readDrawing(req.filePath, dxf::ReadOptions{}, conversionFor(body));
        if (auto* error = std::get_if<std::string>(&doc)) {
            ojson j = refusal(*error);
            j["fields"] = ojson::object();
            j["texts"] = ojson::array();
            return j;
        }
        const auto& sheets = std::get<dxf::Document>(doc).sheets;
        // Regions are picked on the model-space preview.
        auto model = std::find_if(sheets.begin(), sheets.end(), [](const Sheet& s) { return s.layout == "Model"; });
        if (model == sheets.end()) {
            ojson j;
            j["fields"] = ojson::object();
            j["texts"] = ojson::array();
            return j;
        }
        return drawingRegionReply(regionTexts(*model, req.region, req.fieldMap));
    });
}

}  // namespace kovela::server

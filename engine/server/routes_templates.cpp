// Templates by kind and name, the template folder, and the shared library.

#include "common/atomic_file.h"
#include "server/http_json.h"
#include "server/request_error.h"
#include "server/request_fields.h"
#include "server/routes.h"

#include "templates/template_store.h"

namespace kovela::server {

namespace {

// Hands a known kind back unchanged and throws otherwise, so list and save can use it inline and
// pass only known kinds to the store.
std::string checkedType(const std::string& type) {
    if (!isTemplateKind(type))
        throw RequestError("未知的模板类型：" + type + "（应为 title_bar、dxf_bom、ocr、bom 或 synonym）");
    return type;
}

}  // namespace

void registerTemplateRoutes(httplib::Server& svr, ServerContext& ctx) {
    get(svr, "/api/templates/list", [&ctx](const httplib::Request& req) {
        if (!req.has_param("type")) throw RequestError("缺少参数 type");
        std::string type = checkedType(req.get_param_value("type"));
        ojson arr = ojson::array();
        for (const auto& t : ctx.templates->list(type)) {
            ojson e;
            e["name"] = t.name;
            e["config"] = t.config;
            arr.push_back(std::move(e));
        }
        ojson j;
        j["templates"] = std::move(arr);
        return j;
    });

    post(svr, "/api/templates/save", [&ctx](const httplib::Request&, const ojson& body) {
        std::string name = fields::requireString(body, "name");
        std::string type = checkedType(fields::requireString(body, "type"));
        auto it = body.find("config");
        if (it == body.end() || it->is_null()) throw RequestError("缺少字段 \"config\"");
        if (!it->is_object()) throw RequestError("字段 \"config\" 类型错误：应为对象");
        try {
            ctx.templates->save(type, name, *it);
        } catch (const TemplateError& e) {
            throw RequestError(e.what());
        }
        return success();
    });

    post(svr, "/api/templates/delete", [&ctx](const httplib::Request&, const ojson& body) {
        std::string name = fields::requireString(body, "name");
        RemovedTemplate removed;
        try {
            removed = ctx.templates->remove(name);
        } catch (const TemplateError& e) {
            throw RequestError(e.what());
        }
        if (!removed.any()) throw RequestError("模板不存在：" + name, 404);
        ojson j = success();
        j["deleted_from"] = removed.shared ? "shared" : "local";
        const std::string dir = ctx.templates->sharedDir();
        if (removed.shared) {
            j["message"] = "模板仅存在于共享目录，已从共享目录删除：" + name + "（" + dir + "）";
            ctx.log->write("info", j["message"].get<std::string>());
        } else if (removed.sharedRemains) {
            j["message"] = "已删除本地模板：" + name + "；共享目录中的同名模板仍然可用（" + dir + "）";
        } else {
            j["message"] = "已删除模板：" + name;
        }
        return j;
    });

    get(svr, "/api/templates/dir", [&ctx](const httplib::Request&) {
        ojson j;
        j["dir"] = ctx.templates->dir();
        return j;
    });

    post(svr, "/api/share/config", [&ctx](const httplib::Request&, const ojson& body) {
        std::string dir = fields::optString(body, "dir");
        try {
            ctx.templates->setSharedDir(dir);
        } catch (const TemplateError& e) {
            ojson j;
            j["success"] = false;
            j["error"] = e.what();
            return j;
        }
        return success();
    });
}

}  // namespace kovela::server

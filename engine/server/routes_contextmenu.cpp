// POST /api/contextmenu/install and /uninstall: the file manager's folder
// action that opens a folder in the client.

#include "common/atomic_file.h"
#include "platform/folder_menu.h"
#include "server/http_json.h"
#include "server/request_fields.h"
#include "server/routes.h"

namespace kovela::server {

void registerContextMenuRoutes(httplib::Server& svr, ServerContext&) {
    post(svr, "/api/contextmenu/install", [](const httplib::Request&, const ojson& body) {
        std::string exe = fields::requireString(body, "exe");
        try {
            installFolderMenu(pathFromUtf8(exe), userDataHome());
        } catch (const FolderMenuError& e) {
            return refusal(e.what());
        }
        ojson j = success();
        return j;
    });
    post(svr, "/api/contextmenu/uninstall", [](const httplib::Request&, const ojson&) {
        uninstallFolderMenu(userDataHome());
        ojson j = success();
        return j;
    });
}

}  // namespace kovela::server

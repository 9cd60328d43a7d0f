/*
 * Decides which template kinds exist and which names a template may have. The check functions
 * throw with a message for the user; the boolean form runs the same name check and turns the
 * exception into false, so the two cannot disagree.
 */
#include "template_name.h"

#include <algorithm>

#include "common/utf8_text.h"

namespace kovela {

const std::vector<std::string>& templateKinds() {
    static const std::vector<std::string> kinds{"title_bar", "dxf_bom", "ocr", "bom", "synonym"};
    return kinds;
}

bool isTemplateKind(const std::string& type) {
    const auto& k = templateKinds();
    return std::find(k.begin(), k.end(), type) != k.end();
}

void checkTemplateKind(const std::string& type) {
    if (!isTemplateKind(type)) throw TemplateError("未知的模板类型：" + type);
}

void checkTemplateName(const std::string& name) {
    if (name.empty()) throw TemplateError("模板名称不能为空");
    // This comes before the count so that codePointCount() sees only well-formed text. The limit
    // is in characters: 100 Chinese ones pass although they take 300 bytes.
    if (!isValidUtf8(name)) throw TemplateError("模板名称不是有效的 UTF-8 文本");
    if (codePointCount(name) > 100) throw TemplateError("模板名称过长（最多 100 个字符）");
    if (name.find_first_of("/\\") != std::string::npos) throw TemplateError("模板名称不能包含路径分隔符 / 或 \\");
    if (name.find("..") != std::string::npos) throw TemplateError("模板名称不能包含 ..");
    // A single dot gets past the ".." search above, so it needs its own test.
    if (name == ".") throw TemplateError("模板名称不能是 .");
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) throw TemplateError("模板名称不能包含控制字符");
#ifdef _WIN32
    // Characters Windows refuses in file names (":" would also open an alternate data stream).
    if (name.find_first_of("<>:\"|?*") != std::string::npos)
        throw TemplateError("模板名称不能包含 < > : \" | ? * 字符");
#endif
}

bool isValidTemplateName(const std::string& name) {
    try {
        checkTemplateName(name);
        return true;
    } catch (const TemplateError&) {
        return false;
    }
}

}  // namespace kovela

#pragma once
// Template names become file names inside the template folder, so a name must
// never be able to point anywhere else.

#include <stdexcept>
#include <string>
#include <vector>

namespace kovela {

// Any template failure a user can act on; the message is ready to display.
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The five template kinds, in menu order.
const std::vector<std::string>& templateKinds();
bool isTemplateKind(const std::string& type);

// Throws TemplateError("未知的模板类型：…") for anything but the five kinds.
void checkTemplateKind(const std::string& type);

// Throws TemplateError naming the rule a name breaks: empty, longer than 100
// characters, not UTF-8, a path separator, "..", a control character, or ".".
// Chinese names such as "样例OCR模板" are fine.
void checkTemplateName(const std::string& name);
bool isValidTemplateName(const std::string& name);

}  // namespace kovela

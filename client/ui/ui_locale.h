#pragma once

namespace kovela {

// Every text of the client is Chinese, so Qt's own texts (file dialogs,
// standard dialog buttons, context menus of text fields) are too: the default
// locale becomes zh_CN and Qt's Chinese translations are installed. Answers
// whether they were found; safe to call more than once.
bool installUiLocale();

}  // namespace kovela

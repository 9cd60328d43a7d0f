#pragma once
// One record per sheet: title block and bill of materials read together, so
// the list's header labels (名称, 数量, …) never count as title-block labels.

#include <memory>
#include <string>
#include <vector>

#include "common/parse_options.h"
#include "common/records.h"
#include "common/text_model.h"
#include "labels/synonyms.h"

namespace kovela::recognize {

class SheetRecognizer {
public:
    explicit SheetRecognizer(const ParseOptions& options);

    // The record of one sheet (file and file name left empty). holdsContent
    // tells whether the sheet had a title block or a bill of materials.
    Record recognize(const Sheet& sheet, bool* holdsContent = nullptr) const;

    // The records of one sheet: one per drawing frame that holds its own title
    // block (several drawings side by side in one model space), else the one
    // record recognize gives.
    std::vector<Record> recognizeAll(const Sheet& sheet, bool* holdsContent = nullptr) const;

    const labels::SynonymLibrary& synonyms() const { return *m_synonyms; }

private:
    const ParseOptions& m_options;
    std::shared_ptr<const labels::SynonymLibrary> m_synonyms;
};

// The warning and failure reason of a sheet on which no title block was found.
inline constexpr const char* kNoTitleBlock = "未找到标题栏";

// Records of one drawing: one per sheet (or drawing frame within a sheet)
// that holds a title block or a bill of materials; the first sheet (model
// space) when none does. Stops between
// sheets when options.cancel is set and returns what it has.
std::vector<Record> recognizeSheets(const std::vector<Sheet>& sheets, const std::string& file,
                                    const ParseOptions& options);

}  // namespace kovela::recognize

#pragma once
// The "options" object of an export request. Only the members that are set
// are sent, in this order.
#include <QByteArray>
#include <QString>
#include <optional>

namespace kovela {

struct ExportOptions {
    std::optional<QString> splitField;      // "split_field"
    std::optional<bool> bomPerFileSheet;    // "bom_per_file_sheet"
    std::optional<QString> templatePath;    // "template_path"
    std::optional<bool> withBomSheet;       // "with_bom_sheet"

    QByteArray toJsonText() const;
};

}  // namespace kovela

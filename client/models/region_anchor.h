#pragma once
// How a picked region is stored in a template: relative to the top-left or the
// bottom-right corner of the drawing or page, in absolute units or percent.
#include <QList>
#include <QPair>
#include <QString>

namespace kovela {

struct AnchorMode {
    QString value;
    QString label;
    QString explanation;
};

// The four anchors in the order the user is offered them.
const QList<AnchorMode>& anchorModes();
// The label of an anchor value; empty for an unknown value.
QString anchorLabel(const QString& value);

// Converts a region x1, y1, x2, y2 (drawing units or PDF points) into the
// numbers stored for `anchor`, against a reference size W x H. The percent
// anchors leave the region unchanged while the size is unknown (0).
QList<double> regionForAnchor(const QList<double>& region, double width, double height, const QString& anchor);

// Two decimals, halves away from zero.
double round2(double v);

}  // namespace kovela

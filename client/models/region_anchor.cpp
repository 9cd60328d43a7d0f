/*
 * Converts a picked rectangle into the four numbers stored for an anchor, and lists the anchors
 * with their user texts. The conversion works from the corner values and a reference size; a
 * region of fewer than four numbers or an unknown anchor comes back unchanged.
 */
#include "region_anchor.h"

#include <cmath>

namespace kovela {

const QList<AnchorMode>& anchorModes() {
    static const QList<AnchorMode> modes = {
        {QStringLiteral("lt_pt"), QStringLiteral("左上角 · 绝对值"), QStringLiteral("距图纸左边/顶边的绝对距离")},
        {QStringLiteral("lt_pct"), QStringLiteral("左上角 · 百分数 (%)（默认）"), QStringLiteral("距左边/顶边距离占图纸宽/高的百分比")},
        {QStringLiteral("rb_pt"), QStringLiteral("右下角 · 绝对值"),
         QStringLiteral("距图纸右边/底边的绝对距离，图纸尺寸变化时区域跟随右下角")},
        {QStringLiteral("rb_pct"), QStringLiteral("右下角 · 百分数 (%)"), QStringLiteral("距右边/底边距离占图纸宽/高的百分比")},
    };
    return modes;
}

QString anchorLabel(const QString& value) {
    for (const AnchorMode& m : anchorModes())
        if (m.value == value) return m.label;
    return {};
}

double round2(double v) { return std::round(v * 100) / 100; }

QList<double> regionForAnchor(const QList<double>& region, double width, double height, const QString& anchor) {
    if (region.size() < 4) return region;
    const double x1 = region[0], y1 = region[1], x2 = region[2], y2 = region[3];
    const double W = width, H = height;
    // Both sides must be positive, because the percent branches divide by them.
    const bool sized = W > 0 && H > 0;
    if (anchor == QLatin1String("lt_pt"))
        return {std::round(x1), std::round(y1), std::round(x2), std::round(y2)};
    if (anchor == QLatin1String("lt_pct")) {
        if (!sized) return region;
        return {round2(x1 / W * 100), round2(y1 / H * 100), round2(x2 / W * 100), round2(y2 / H * 100)};
    }
    // x2 and y2 come first, since that corner lies nearest the bottom right: 800, 400, 900, 450 in
    // 1000 x 500 gives 100, 50, 200, 100, and as percent below 10, 10, 20, 20.
    if (anchor == QLatin1String("rb_pt"))
        return {round2(W - x2), round2(H - y2), round2(W - x1), round2(H - y1)};
    if (anchor == QLatin1String("rb_pct")) {
        if (!sized) return region;
        return {round2((W - x2) / W * 100), round2((H - y2) / H * 100), round2((W - x1) / W * 100),
                round2((H - y1) / H * 100)};
    }
    return region;
}

}  // namespace kovela

// Texts in the preview stand where a CAD program puts them: a drawing with
// one text per cell (TEXT in every alignment, FIT, ALIGNED, MTEXT at its nine
// attachments, turned texts) is rendered by ezdxf's drawing add-on, an
// independent renderer, and by the real engine and this client's preview
// painter; the ink of every cell must agree within a tolerance that the
// glyphs of two different fonts leave.
//
// With KOVELA_SHOTS set to a folder, both pictures are saved there.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QtTest>

#include "models/preview_data.h"
#include "preview/preview_painter.h"
#include "preview/preview_scene.h"
#include "services/process_communicator.h"
#include "support/test_support.h"

using namespace kovela;

namespace {

struct Ink {
    QRectF box;       // drawing units, y up
    QPointF centroid;
    double angle = 0;  // the ink's long axis, degrees counter-clockwise (a line of text: its baseline)
    bool any = false;
};

// The ink of one cell of a picture whose pixel rows run down from the drawing's top.
Ink inkIn(const QImage& image, const QRectF& cell, double scale, double totalHeight) {
    const int r0 = int(std::lround((totalHeight - cell.bottom()) * scale)) + 2;
    const int r1 = int(std::lround((totalHeight - cell.top()) * scale)) - 2;
    const int k0 = int(std::lround(cell.left() * scale)) + 2;
    const int k1 = int(std::lround(cell.right() * scale)) - 2;
    int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;
    double sx = 0, sy = 0, n = 0, sxx = 0, syy = 0, sxy = 0;
    for (int y = r0; y < r1; ++y)
        for (int x = k0; x < k1; ++x) {
            const QRgb c = image.pixel(x, y);
            if ((qRed(c) + qGreen(c) + qBlue(c)) / 3.0 / 255.0 >= 0.6) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            sx += x + 0.5, sy += y + 0.5, n += 1;
            sxx += (x + 0.5) * (x + 0.5), syy += (y + 0.5) * (y + 0.5), sxy += (x + 0.5) * (y + 0.5);
        }
    Ink ink;
    if (n == 0) return ink;
    ink.any = true;
    ink.box = QRectF(QPointF(minX / scale, totalHeight - (maxY + 1) / scale), QPointF((maxX + 1) / scale, totalHeight - minY / scale));
    ink.centroid = QPointF(sx / n / scale, totalHeight - sy / n / scale);
    const double mx = sx / n, my = sy / n;
    const double cxx = sxx / n - mx * mx, cyy = syy / n - my * my, cxy = sxy / n - mx * my;
    // Pixel rows run down: the angle upwards is the negative of the rows' one.
    ink.angle = -0.5 * std::atan2(2 * cxy, cxx - cyy) * 180 / M_PI;
    return ink;
}

QRectF rectOf(const QJsonArray& a) { return QRectF(QPointF(a[0].toDouble(), a[1].toDouble()), QPointF(a[2].toDouble(), a[3].toDouble())); }

}  // namespace

class TestTextPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void againstAnIndependentRenderer();
};

void TestTextPlacement::againstAnIndependentRenderer() {
    test::Sandbox box;
    const QString dir = box.path("texts");
    QDir().mkpath(dir);
    QProcess python;
    python.start("/usr/bin/python3", {QStringLiteral(KOVELA_TEXT_REFERENCE), dir});
    QVERIFY(python.waitForFinished(120000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QFile file(dir + "/reference.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject reference = QJsonDocument::fromJson(file.readAll()).object();
    const double scale = reference["scale"].toDouble();
    const double h = reference["height"].toDouble();
    const double totalW = reference["size"].toArray()[0].toDouble(), totalH = reference["size"].toArray()[1].toDouble();

    // The real engine reads the drawing; the client's painter draws it at the reference's scale.
    qputenv("XDG_DATA_HOME", box.path("engine-data").toUtf8());
    ProcessCommunicator link;
    link.setClientDir(QStringLiteral(KOVELA_BIN_DIR));
    test::wait(link.startBackend());
    const PreviewData data = test::wait(link.getPreviewData(dir + "/texts.dxf", QString(), ConverterSettings{}));
    test::wait(link.stopBackend());
    const auto scene = PreviewScene::build(data);
    QImage ours(int(std::lround(totalW * scale)), int(std::lround(totalH * scale)), QImage::Format_RGB32);
    ours.fill(Qt::white);
    {
        QPainter p(&ours);
        // Preview frame: y = flipC - drawing y, downwards.
        const QTransform view = QTransform::fromScale(scale, scale) * QTransform::fromTranslate(0, (totalH - data.flipC) * scale);
        PreviewPainter::paintScene(p, *scene, view, QRectF(ours.rect()));
    }
    const QImage theirs(dir + "/reference.png");
    QCOMPARE(theirs.size(), ours.size());
    if (const QByteArray shots = qgetenv("KOVELA_SHOTS"); !shots.isEmpty()) {
        ours.save(QString::fromUtf8(shots) + "/text_placement_client.png");
        theirs.save(QString::fromUtf8(shots) + "/text_placement_ezdxf.png");
    }

    QStringList failures;
    int compared = 0;
    for (const QJsonValue& v : reference["cases"].toArray()) {
        const QJsonObject c = v.toObject();
        const QString name = c["name"].toString();
        const QRectF cell = rectOf(c["cell"].toArray());
        const Ink mine = inkIn(ours, cell, scale, totalH);
        const Ink ref = inkIn(theirs.convertToFormat(QImage::Format_RGB32), cell, scale, totalH);
        if (!ref.any) {
            failures << name + ": the reference drew nothing";
            continue;
        }
        if (!mine.any) {
            failures << name + ": nothing drawn";
            continue;
        }
        ++compared;
        const auto off = [&](const QString& what, double a, double b, double tolerance) {
            if (std::abs(a - b) > tolerance)
                failures << QStringLiteral("%1: %2 %3 against %4 (tolerance %5)").arg(name, what).arg(a, 0, 'f', 1).arg(b, 0, 'f', 1).arg(tolerance);
        };
        // Two fonts' capitals differ in width, not in where their baseline and
        // height go: the vertical tolerance is tight, the sideways one allows
        // for the glyphs' widths and side bearings.
        const bool turned = c["rot"].toDouble() != 0;
        if (turned) {
            off("centre x", mine.box.center().x(), ref.box.center().x(), 0.6 * h);
            off("centre y", mine.box.center().y(), ref.box.center().y(), 0.6 * h);
            // Half-turns are the same axis.
            double turn = std::fmod(mine.angle - ref.angle + 540.0, 180.0);
            if (turn > 90) turn -= 180;
            off("turn", turn, 0, 4);
            continue;
        }
        off("ink middle", mine.box.center().y(), ref.box.center().y(), 0.1 * h);
        off("ink height", mine.box.height(), ref.box.height(), 0.15 * ref.box.height());
        const QString kind = c["kind"].toString();
        const int hAlign = c["h"].toInt(), attach = c["attach"].toInt();
        const int column = kind == "mtext" ? (attach - 1) % 3 : (hAlign == 1 || hAlign == 4) ? 1 : hAlign == 2 ? 2 : hAlign;
        if (kind == "text" && (hAlign == 3 || hAlign == 5)) {
            off("left", mine.box.left(), ref.box.left(), 0.3 * h);
            off("right", mine.box.right(), ref.box.right(), 0.3 * h);
        } else if (column == 0) {
            off("left", mine.box.left(), ref.box.left(), 0.3 * h);
        } else if (column == 1) {
            off("centre", mine.box.center().x(), ref.box.center().x(), 0.3 * h);
        } else {
            off("right", mine.box.right(), ref.box.right(), 0.3 * h);
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    QCOMPARE(compared, reference["cases"].toArray().size());
}

QTEST_MAIN(TestTextPlacement)
#include "tst_text_placement.moc"

// Click to first picture of a drawing's preview, engine and client together:
// starts the real engine, asks it for a drawing's entities the way the main
// window does, converts the reply and paints the first frame of a 1600 × 900
// preview pane. Reports each step (median of the runs) and the whole.
//   QT_QPA_PLATFORM=offscreen bench_preview_click <kovela_core> <drawing.dxf> [runs]
// Drawings: bench/dxf_generate_sheets.py (15,000 or 200,000 entities, near -2.5e7).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "preview/preview_data.h"
#include "preview/preview_panel.h"
#include "services/process_communicator.h"

using namespace kovela;

namespace {

template <typename T>
T await(QCoro::Task<T>&& task) {
    std::optional<T> value;
    std::exception_ptr failure;
    auto run = [](QCoro::Task<T> t, std::optional<T>* out, std::exception_ptr* err) -> QCoro::Task<> {
        try {
            *out = co_await std::move(t);
        } catch (...) {
            *err = std::current_exception();
        }
    };
    QCoro::waitFor(run(std::move(task), &value, &failure));
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
}

int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

double ms(QElapsedTimer& t) {
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_preview_click <kovela_core> <drawing.dxf> [runs]\n");
        return 2;
    }
    const QString drawing = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;

    const int port = freePort();
    QProcess engine;
    engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    engine.start(QString::fromLocal8Bit(argv[1]), {QStringLiteral("--port"), QString::number(port)});
    if (!engine.waitForStarted()) return 1;
    ProcessCommunicator link;
    link.attachForTesting(port);
    // Wait until it answers.
    QNetworkAccessManager net;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/drawing/entities").arg(port));
    QByteArray body = QJsonDocument(QJsonObject{{"file_path", drawing}, {"layout", QString()}}).toJson(QJsonDocument::Compact);
    auto rawPost = [&]() {
        QNetworkRequest req(url);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* r = net.post(req, body);
        QEventLoop loop;
        QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray bytes = r->readAll();
        const bool ok = r->error() == QNetworkReply::NoError;
        r->deleteLater();
        return ok ? bytes : QByteArray();
    };
    for (int i = 0; i < 100 && rawPost().isEmpty(); ++i) QThread::msleep(50);

    PreviewPanel panel;
    panel.setAttribute(Qt::WA_DontShowOnScreen, true);
    panel.resize(1600, 900 + 37);
    panel.show();
    QCoreApplication::processEvents();
    QImage target(panel.drawingArea()->size(), QImage::Format_ARGB32_Premultiplied);

    std::vector<double> engineOnly, request, convert, scene, frame, total;
    qsizetype replyBytes = 0, entityCount = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        replyBytes = rawPost().size();
        engineOnly.push_back(ms(t));

        panel.setPreviewLoad(nullptr);
        QCoreApplication::processEvents();
        QElapsedTimer whole;
        whole.start();
        t.restart();
        const QJsonObject reply = await(link.getEntities(drawing));
        request.push_back(ms(t));
        auto load = loadDxfPreview(PreviewData::fromEntitiesReply(reply));
        entityCount = load->data->entities.size();
        convert.push_back(ms(t));
        panel.setPreviewLoad(load);
        scene.push_back(ms(t));
        QCoreApplication::processEvents();  // the fit after the frame
        panel.drawingArea()->render(&target);
        frame.push_back(ms(t));
        total.push_back(double(whole.nsecsElapsed()) / 1e6);
    }
    std::printf("%s: %lld entities, reply %.1f MB, %d runs (medians)\n", argv[2], (long long)entityCount,
                replyBytes / 1048576.0, runs);
    std::printf("  engine reply alone (read + JSON + HTTP)  %8.1f ms\n", median(engineOnly));
    std::printf("  client request incl. JSON parse          %8.1f ms\n", median(request));
    std::printf("  reply -> preview data                    %8.1f ms\n", median(convert));
    std::printf("  preview data -> scene                    %8.1f ms\n", median(scene));
    std::printf("  first frame                              %8.1f ms\n", median(frame));
    std::printf("  click to first picture                   %8.1f ms (worst %.1f)\n", median(total),
                *std::max_element(total.begin(), total.end()));
    target.save(qEnvironmentVariable("PREVIEW_BENCH_PNG", QStringLiteral("/tmp/preview_click.png")));
    engine.closeWriteChannel();
    engine.waitForFinished(3000);
    return 0;
}

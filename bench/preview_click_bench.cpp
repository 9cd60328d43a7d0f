// Click to first picture of a drawing's preview, engine and client together:
// starts the real engine, asks it for a drawing's entities the way the main
// window does, converts the reply and paints the first frame of a 1600 × 900
// preview pane (a large drawing's coarse first frame, then the full picture
// that replaces it). Reports each step (median of the runs) and the whole, in wall
// time and in processor time of the engine and of the client (the steps run
// one after the other, so on an idle machine the wall time is about the sum
// of the two; on a busy one only the processor times are comparable).
//   QT_QPA_PLATFORM=offscreen bench_preview_click <kovela_core> <drawing.dxf> [runs]
// Drawings: bench/dxf_generate_sheets.py (15,000 or 200,000 entities, near -2.5e7).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QImage>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <unistd.h>
#include <vector>

#include <qcoro/qcorotask.h>
#include <sys/resource.h>

#include "models/preview_data.h"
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

// Processor time (user + system) in ms: of this process, and of another one from /proc.
double selfCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double processCpuMs(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK);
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
    // Wait until it listens.
    for (int i = 0; i < 200; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (probe.waitForConnected(100)) break;
        QThread::msleep(50);
    }

    PreviewPanel panel;
    panel.setAttribute(Qt::WA_DontShowOnScreen, true);
    panel.resize(1600, 900 + 37);
    panel.show();
    QCoreApplication::processEvents();
    QImage target(panel.drawingArea()->size(), QImage::Format_ARGB32_Premultiplied);

    std::vector<double> request, convert, scene, frame, full, total, engineCpu, clientCpu;
    qsizetype entityCount = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        panel.setPreviewLoad(nullptr);
        QCoreApplication::processEvents();
        QElapsedTimer whole;
        whole.start();
        const double engineBefore = processCpuMs(engine.processId()), clientBefore = selfCpuMs();
        t.restart();
        // As the preview controller asks for a drawing.
        PreviewData data = await(link.getPreviewData(drawing, QString(), ConverterSettings{}));
        request.push_back(ms(t));
        auto load = loadDxfPreview(std::move(data));
        entityCount = load->data->entities.size();
        convert.push_back(ms(t));
        panel.setPreviewLoad(load);
        scene.push_back(ms(t));
        QCoreApplication::processEvents();  // the fit after the frame
        panel.drawingArea()->render(&target);
        frame.push_back(ms(t));
        total.push_back(double(whole.nsecsElapsed()) / 1e6);
        if (run == 0 && qEnvironmentVariableIsSet("PREVIEW_BENCH_FIRST_PNG"))
            target.save(qEnvironmentVariable("PREVIEW_BENCH_FIRST_PNG"));
        // A coarse first frame is followed by the full picture from a worker thread;
        // otherwise the first frame was the full picture.
        if (panel.showsCoarseFrame()) {
            while (panel.showsCoarseFrame()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            panel.drawingArea()->render(&target);
        }
        full.push_back(double(whole.nsecsElapsed()) / 1e6);
        engineCpu.push_back(processCpuMs(engine.processId()) - engineBefore);
        clientCpu.push_back(selfCpuMs() - clientBefore);
    }
    std::printf("%s: %lld entities, %d runs (medians)\n", argv[2], (long long)entityCount, runs);
    std::printf("  request and reply -> preview data        %8.1f ms\n", median(request));
    std::printf("  preview data -> load                     %8.1f ms\n", median(convert));
    std::printf("  preview data -> scene                    %8.1f ms\n", median(scene));
    std::printf("  first frame                              %8.1f ms\n", median(frame));
    std::printf("  click to first picture                   %8.1f ms (worst %.1f)\n", median(total),
                *std::max_element(total.begin(), total.end()));
    std::printf("  click to full picture                    %8.1f ms\n", median(full));
    std::printf("  processor time: engine %.0f ms + client %.0f ms = %.0f ms\n", median(engineCpu), median(clientCpu),
                median(engineCpu) + median(clientCpu));
    target.save(qEnvironmentVariable("PREVIEW_BENCH_PNG", QStringLiteral("/tmp/preview_click.png")));
    engine.closeWriteChannel();
    engine.waitForFinished(3000);
    return 0;
}

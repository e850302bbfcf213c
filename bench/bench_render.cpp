// Figures for one preview render, against the floor of the same canvas
// filled, the same texts drawn and the result scaled to the label with no
// layout; and the time from start-up to the first preview.

#include "app/mainwindow.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Peak resident memory added while f runs, in bytes (Linux: VmHWM reset
// through clear_refs).
qint64 peakBytes(const std::function<void()> &f)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = statusKb("VmRSS");
    f();
    return (statusKb("VmHWM") - before) * 1024;
}

double medianMs(int runs, const std::function<void()> &f)
{
    f(); // warm the caches a keystroke would find warm
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

void writePicture(const QString &path, const QColor &colour, const QSize &size)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(picture.rect().adjusted(4, 4, -4, -4));
    p.end();
    picture.save(path);
}

// What any render of the same ribbon cannot avoid.
void floorRender(const MainWindow &w, const RibbonGeometry &g, QLabel &label)
{
    QImage canvas = makeRibbonCanvas(g.width, g.height, RenderKind::Preview);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setPen(QColor::fromRgba(PreviewInk));
    p.setFont(g.line1.font);
    p.drawText(QRectF(g.picture1.blockWidth, g.border + g.line1.offset, g.textWidth, g.line1.lineHeight),
               Qt::AlignHCenter | Qt::AlignVCenter, g.line1.text);
    if (g.twoLines) {
        p.setFont(g.line2.font);
        p.drawText(QRectF(g.picture1.blockWidth, g.border + g.line2.offset, g.textWidth, g.line2.lineHeight),
                   Qt::AlignHCenter | Qt::AlignVCenter, g.line2.text);
    }
    p.end();
    label.setPixmap(QPixmap::fromImage(canvas.scaled(w.ui->ShowRender->size(), Qt::KeepAspectRatio,
                                                     Qt::FastTransformation)));
}

struct Case
{
    const char *name;
    std::function<void(MainWindow &)> setUp;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Large blocks straight from the system, so that resident memory follows
    // what a render really holds.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    QApplication app(argc, argv);
    QTemporaryDir workDir;
    QDir::setCurrent(workDir.path());

    QImage border(300, 100, QImage::Format_ARGB32);
    border.fill(Qt::white);
    {
        QPainter p(&border);
        p.setBrush(QColor(150, 40, 40));
        for (int x = 0; x < 300; x += 50)
            p.drawEllipse(QPoint(x + 25, 50), 20, 35);
    }
    border.save(workDir.filePath(QStringLiteral("cenefa.png")));
    writePicture(workDir.filePath(QStringLiteral("rosa.png")), QColor(220, 30, 90), QSize(240, 240));
    writePicture(workDir.filePath(QStringLiteral("estrella.png")), QColor(250, 200, 0), QSize(180, 260));

    const int runs = 41;
    std::printf("%-34s %10s %10s %7s %12s %12s\n", "case", "median ms", "floor ms", "ratio", "peak KiB",
                "canvas KiB");

    const Case cases[] = {
        {"(a) 1 m, two lines", [](MainWindow &w) {
             w.ui->CLargo->setValue(100);
             w.ui->CCenefa->setValue(0);
             w.ui->Texto1->setText(QStringLiteral("Feliz aniversario"));
             w.ui->Texto2->setText(QStringLiteral("De tus amigos"));
         }},
        {"(b) 10 m, border, 2 lines, 2 pics", [&workDir](MainWindow &w) {
             w.ui->CLargo->setValue(1000);
             w.ui->CCenefa->setValue(1);
             w.ui->Texto1->setText(QStringLiteral("En memoria de nuestro querido amigo"));
             w.ui->Texto2->setText(QStringLiteral("Tus companeros no te olvidan"));
             w.image1Path = workDir.filePath(QStringLiteral("rosa.png"));
             w.image2Path = workDir.filePath(QStringLiteral("estrella.png"));
             w.ui->IAltura1->setValue(8);
             w.ui->IAltura2->setValue(8);
             w.ui->IEspacio1->setValue(10);
             w.ui->IEspacio2->setValue(10);
             w.ui->IMGD->setChecked(true);
             w.ui->IMGT->setChecked(true);
         }},
    };

    for (const Case &c : cases) {
        MainWindow w;
        w.resize(1920, 1080);
        w.show();
        app.processEvents();
        w.ui->Posicion1->setCurrentIndex(1);
        w.ui->Posicion2->setCurrentIndex(1);
        c.setUp(w);

        const double renderMs = medianMs(runs, [&w] { w.renderRibbon(nullptr); });
        const RibbonGeometry g = layoutRibbon(w.readRibbonInput());
        QLabel floorLabel;
        const double floorMs = medianMs(runs, [&] { floorRender(w, g, floorLabel); });
        w.ribbonImage.reset(); // measure from an empty slate, as the peak counts
        const qint64 peak = peakBytes([&w] { w.renderRibbon(nullptr); });
        const qint64 canvasBytes = qint64(w.ribbonImage->bytesPerLine()) * w.ribbonImage->height();
        std::printf("%-34s %10.3f %10.3f %7.2f %12lld %12lld\n", c.name, renderMs, floorMs, renderMs / floorMs,
                    peak / 1024, canvasBytes / 1024);
        std::printf("    %d x %d px, peak / canvas %.2f\n", w.ribbonWidthPx, w.ribbonHeightPx,
                    double(peak) / canvasBytes);
    }

    const QString dataDir = QStringLiteral(TESVALUN_DATA_DIR);
    for (const char *file : {"es.lng", "en.lng", "Tesvalun.cnf"})
        QFile::copy(dataDir + QLatin1Char('/') + QLatin1String(file), workDir.filePath(QLatin1String(file)));
    const double startMs = medianMs(5, [] {
        MainWindow w;
        Q_UNUSED(w);
    });
    std::printf("%-34s %10.3f\n", "(c) start-up to first preview", startMs);
    return 0;
}

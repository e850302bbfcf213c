// Figures for one edit of the real window, with the render shortcuts off
// (the plain road) and on, beside the floor measured in the same run: the
// same canvas filled, the same texts drawn and the result scaled to the
// label, with no layout. Then loading a project, and start-up.

#include "app/mainwindow.h"
#include "core/design.h"
#include "core/jsonfile.h"
#include "core/languagefile.h"
#include "core/rendershortcuts.h"
#include "core/ribboncheck.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Reads one number from the process's status file, which the kernel writes afresh at each opening.
// From a line "VmRSS:   1234 kB" it cuts the key, trims, and takes the part before the space,
// 1234. The colon keeps a field from matching a longer name that begins alike. Returns -1 if the
// file or the field is missing.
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
    // QFile buffers the write, so closing is what makes sure the reset has reached the kernel
    // before memory is read.
    clear.close();
    // Taken after the reset and just before f, so that the difference is what f adds on top of
    // what was resident.
    const qint64 before = statusKb("VmRSS");
    f();
    // The fields are in kB: 50000 before and a peak of 62000 give 12000 * 1024 = 12288000 bytes.
    return (statusKb("VmHWM") - before) * 1024;
}

// Calls f runs + 1 times, the first untimed; whoever counts events during it must divide by runs +
// 1. nth_element puts only the middle value in its place, which is enough here: for 21 runs index
// 10, the eleventh smallest.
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

// Draws an ellipse 4 px in from the edges on a transparent ground. The painter is ended before
// saving, so that the image is finished and no longer in use. The suffix of the path picks the
// file format.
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
void floorRender(const RibbonGeometry &g, QLabel &label, const QSize &box)
{
    // Sizes, fonts and positions come ready made in g, so no layout is timed. The canvas comes
    // from makeRibbonCanvas with the preview kind. A null canvas, which could not be painted on,
    // ends the call with nothing drawn.
    QImage canvas = makeRibbonCanvas(g.width, g.height, RenderKind::Preview);
    if (canvas.isNull())
        return;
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
    // Keeps the proportions within the box, so one side of the picture may stay shorter than the
    // label's.
    label.setPixmap(QPixmap::fromImage(canvas.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

// Pixels per millimetre along and across the ribbon, kept apart because a device may differ in the
// two. At 3.7 along, 2 m come to 7400 px; at 11.81, to 23620.
struct Rates
{
    const char *name;
    double along;
    double across;
};

// setUp runs once on a new window, before anything is timed; edit then runs many times on that
// window, so it must change something at each call.
struct Case
{
    const char *name;
    std::function<void(MainWindow &)> setUp;
    std::function<void(MainWindow &)> edit; // one edit: one reaction
};

// A key typed, then taken back: every call is one keystroke.
std::function<void(MainWindow &)> typing(QLineEdit *Ui::MainWindow::*field)
{
    // Holds a pointer to a member, not to a widget, so that one case serves the new window made
    // for each rate. The field is looked up in whichever window is passed in.
    return [field](MainWindow &w) {
        QLineEdit *edit = (*w.ui).*field;
        if (edit->text().endsWith(QLatin1Char('e')))
            edit->backspace();
        else
            edit->insert(QStringLiteral("e"));
    };
}

// Sets the box to the opposite of its state, so each call is a real change and an even number of
// calls leaves the box as it began.
std::function<void(MainWindow &)> toggling(QCheckBox *Ui::MainWindow::*field)
{
    return [field](MainWindow &w) {
        QCheckBox *box = (*w.ui).*field;
        box->setChecked(!box->isChecked());
    };
}

// The paths are set before the boxes are ticked, so that whatever the ticking sets off already
// finds them.
void withPictures(MainWindow &w, const QDir &dir)
{
    w.image1Path = dir.filePath(QStringLiteral("rosa.png"));
    w.image2Path = dir.filePath(QStringLiteral("estrella.png"));
    w.ui->IMGD->setChecked(true);
    w.ui->IMGT->setChecked(true);
}

} // namespace

int main(int argc, char *argv[])
{
    // A platform chosen in the environment is kept, so the figures can also be taken on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Large blocks straight from the system, so that resident memory follows
    // what a render really holds.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    QApplication app(argc, argv);
    QTemporaryDir workDir;
    const QDir work(workDir.path());
    // Relative file names now resolve in the temporary folder, where the language files and the
    // default project are copied below. This must come before the first window is made.
    QDir::setCurrent(workDir.path());

    QImage border(300, 100, QImage::Format_ARGB32);
    border.fill(Qt::white);
    {
        // Six ellipses centred at x = 25, 75 up to 275, each 40 px wide. The gaps are 10 px, with
        // 5 px at either end, so copies set end to end repeat evenly. The block ends the painter
        // before the picture is saved.
        QPainter p(&border);
        p.setBrush(QColor(150, 40, 40));
        for (int x = 0; x < 300; x += 50)
            p.drawEllipse(QPoint(x + 25, 50), 20, 35);
    }
    border.save(work.filePath(QStringLiteral("cenefa.png")));
    writePicture(work.filePath(QStringLiteral("rosa.png")), QColor(220, 30, 90), QSize(240, 240));
    writePicture(work.filePath(QStringLiteral("estrella.png")), QColor(250, 200, 0), QSize(180, 260));
    const QString dataDir = QStringLiteral(TESVALUN_DATA_DIR);
    for (const char *file : {"es.lng", "en.lng", "Tesvalun.cnf"})
        QFile::copy(dataDir + QLatin1Char('/') + QLatin1String(file), work.filePath(QLatin1String(file)));
    const QString defaultProject = work.filePath(QStringLiteral("Tesvalun.cnf"));

    // The banner: 2 m, 40 cm high, letters 30 cm high.
    Design banner = designFromJson(readJsonObjectFile(defaultProject));
    banner.lengthCm = 200;
    banner.heightCm = 40;
    banner.line1.letterHeightCm = 30;
    const QString bannerProject = work.filePath(QStringLiteral("banner.prj"));
    {
        // The block closes the file, and with that writes it out, before a window loads it.
        QFile file(bannerProject);
        if (!file.open(QIODevice::WriteOnly) || file.write(designToBytes(banner)) < 0)
            return 1;
    }

    // Every control differs from the default project's.
    Design everything = designFromJson(readJsonObjectFile(defaultProject));
    everything.lengthCm = 150;
    everything.heightCm = 12;
    everything.borderCm = 1.5;
    everything.totalCm = 150;
    everything.orientation = 0;
    for (TextLineDesign *line : {&everything.line1, &everything.line2}) {
        line->letterHeightCm = line == &everything.line1 ? 4 : 3;
        line->position = 0;
        line->family = QStringLiteral("DejaVu Sans Mono");
        line->bold = 2;
        // Turned round from the default's own value, so it differs whichever that is: 0 becomes 2,
        // and anything else becomes 0.
        line->italic = line->italic ? 0 : 2;
        line->upperCase = 2;
        line->adjustMm = 1.5;
        // Appended and not replaced, so the text differs from the default's whatever that says.
        line->text += QStringLiteral(" y mas");
    }
    for (PictureDesign *picture : {&everything.picture1, &everything.picture2}) {
        picture->enabled = 2;
        picture->heightCm = 6;
        picture->adjustMm = 2;
        picture->spaceCm = 10;
        picture->situation = 0;
        picture->orientation = 1;
    }
    everything.picture1.path = work.filePath(QStringLiteral("rosa.png"));
    everything.picture2.path = work.filePath(QStringLiteral("estrella.png"));
    const QString everythingProject = work.filePath(QStringLiteral("todo.prj"));
    {
        QFile file(everythingProject);
        if (!file.open(QIODevice::WriteOnly) || file.write(designToBytes(everything)) < 0)
            return 1;
    }

    const Rates rates[] = {{"3.7/4.2", 3.7, 4.2}, {"7.56", 7.56, 7.56}, {"11.81", 11.81, 11.81}};
    // CLargo is in centimetres, so 1000 is the 10 m ribbon and 0 the automatic length. Each name
    // gives the design and, after the semicolon, the control that is edited. The lambdas hold
    // references to locals of main, which outlive the loops.
    const Case cases[] = {
        {"1 m, 10 cm, 2 lines, border; Texto1", [](MainWindow &) {}, typing(&Ui::MainWindow::Texto1)},
        {"10 m, border, 2 pictures; Bold1",
         [&work](MainWindow &w) {
             w.ui->CLargo->setValue(1000);
             withPictures(w, work);
         },
         toggling(&Ui::MainWindow::Bold1)},
        {"automatic, 2 pictures; Texto2",
         [&work](MainWindow &w) {
             w.ui->CLargo->setValue(0);
             withPictures(w, work);
         },
         typing(&Ui::MainWindow::Texto2)},
        {"automatic, 2 pictures; Texto1",
         [&work](MainWindow &w) {
             w.ui->CLargo->setValue(0);
             withPictures(w, work);
         },
         typing(&Ui::MainWindow::Texto1)},
        {"banner 2 m x 40 cm, 30 cm; Bold1",
         [&bannerProject](MainWindow &w) { w.loadProject(bannerProject); }, toggling(&Ui::MainWindow::Bold1)},
        // Each keystroke changes what is missing: the status bar's line is
        // worded afresh every time.
        {"90 cm, text cut; Texto2",
         [](MainWindow &w) {
             w.ui->CLargo->setValue(90);
             w.ui->Texto2->setText(QStringLiteral("Tus compañeros de Talleres Mecánicos Hermanos Fernández"));
         },
         typing(&Ui::MainWindow::Texto2)},
    };

    // With the untimed call this makes 22 edits a pass. The number is even, so a toggled box is
    // back where it started and the pass with shortcuts begins from the same design as the plain
    // one.
    const int runs = 21;
    std::printf("%-36s %-8s %13s %7s %9s %9s %9s %6s %9s %9s %7s\n", "design; edit", "px/mm", "canvas px",
                "renders", "plain ms", "edit ms", "floor ms", "ratio", "check ms", "canvas KiB", "peak/cv");
    for (const Rates &r : rates) {
        for (const Case &c : cases) {
            // A new window for each case and rate, so that no settings or pictures carry over from
            // the case before.
            MainWindow w;
            w.resize(1920, 1080);
            w.show();
            app.processEvents();
            // Set directly in the window, before the set-up, so that the renders that follow use
            // this rate.
            w.pixelRate = r.along;
            w.pixelRateH = r.across;
            c.setUp(w);
            // Renders once with the new rates even where the set-up did nothing, as in the first
            // case, so the first edit starts from a canvas of the right size.
            w.renderRibbon(nullptr);

            int renders = 0;
            // Counts the renders an edit causes. It is set back to zero after the plain pass, so
            // only the pass with shortcuts is reported: 22 renders over 22 edits print 1.0.
            const QMetaObject::Connection counter
                = QObject::connect(&w, &MainWindow::ribbonRendered, [&renders] { ++renders; });
            setRenderShortcuts(false);
            const double plainMs = medianMs(runs, [&] { c.edit(w); });
            setRenderShortcuts(true);
            renders = 0;
            const double editMs = medianMs(runs, [&] { c.edit(w); });
            const double rendersPerEdit = double(renders) / (runs + 1);
            // The connection is cut here, so the edit made for the memory figure below is not
            // counted.
            QObject::disconnect(counter);

            // The layout is done once, outside the timing, from the controls as the edits left
            // them. The floor and the check both work on this geometry.
            const RibbonGeometry g = layoutRibbon(w.readRibbonInput());
            QLabel floorLabel;
            const QSize box = w.ui->ShowRender->size();
            const double floorMs = medianMs(runs, [&] { floorRender(g, floorLabel, box); });
            // What the window adds to each preview for its status bar: the
            // check, and the wording of its problems when they change.
            const double checkMs = medianMs(runs, [&] {
                // Uses the window's own rates and driver limit. With no problems found, the
                // wording and the reading of the language file are left out of the time.
                const QVector<RibbonProblem> problems = checkRibbon(g, RibbonCheckLimits{w.pixelRate, w.pixelRateH, w.maxDriver});
                if (!problems.isEmpty())
                    problemsMessage(problems, readLanguageFile(QStringLiteral("es")), QStringLiteral("es"));
            });

            // The render frees the old canvas before it makes the new one:
            // what it adds is counted from there.
            const qint64 oldCanvas = w.ribbonImage->sizeInBytes();
            // If a 10 MiB canvas is freed and another of 10 MiB made, resident memory need not
            // rise at all; adding the old one gives 10 MiB, a ratio of 1 in the last column.
            const qint64 peak = peakBytes([&] { c.edit(w); }) + oldCanvas;
            // Measured on the canvas that the edit left, which can differ in size from the old one
            // when the ribbon's length follows its text.
            const qint64 canvasBytes = qint64(w.ribbonImage->bytesPerLine()) * w.ribbonImage->height();
            std::printf("%-36s %-8s %6d x %-5d %7.1f %9.2f %9.2f %9.2f %6.2f %9.3f %9lld %7.2f\n", c.name, r.name,
                        w.ribbonWidthPx, w.ribbonHeightPx, rendersPerEdit, plainMs, editMs, floorMs,
                        editMs / floorMs, checkMs, canvasBytes / 1024, double(peak) / canvasBytes);
            // Shows each line as soon as it is ready, also when the output goes to a file or a
            // pipe.
            std::fflush(stdout);
        }
    }

    // Loading a project runs one reaction per changed control; the two
    // projects differ in a few of them, the font lists hold every family.
    const struct
    {
        const char *name;
        // A reference to one of the path strings above, which must outlive this array.
        const QString &other;
    } loads[] = {{"load: banner <-> default", bannerProject}, {"load: every control <-> default", everythingProject}};
    for (const auto &load : loads) {
        double ms[2];
        int renders = 0;
        for (const bool on : {false, true}) {
            // The bool also serves as the index: ms[0] is the time with shortcuts off, ms[1] with
            // them on.
            setRenderShortcuts(on);
            MainWindow w;
            w.resize(1920, 1080);
            w.show();
            app.processEvents();
            // Zeroed in both passes, so what is printed at the end comes from the second, with
            // shortcuts on. The counter outlives the window, which is destroyed at the end of each
            // pass, so the connection needs no cutting.
            renders = 0;
            QObject::connect(&w, &MainWindow::ribbonRendered, [&renders] { ++renders; });
            // Starts with the other project and then alternates, so consecutive loads bring in
            // different projects. Loading the same one twice would change no control. Of the 21
            // timed loads, 11 go to the default and 10 to the other.
            bool toOther = true;
            ms[on] = medianMs(runs, [&] {
                w.loadProject(toOther ? load.other : defaultProject);
                toOther = !toOther;
            });
        }
        std::printf("%-36s %-8s %13s %7.1f %9.2f %9.2f\n", load.name, "3.7", "", double(renders) / (runs + 1), ms[0],
                    ms[1]);
    }

    setRenderShortcuts(true);
    // The time covers building and destroying a window that is never shown. The untimed first call
    // keeps one-off costs, such as filling caches, out of the figure.
    const double startMs = medianMs(5, [] {
        MainWindow w;
        Q_UNUSED(w);
    });
    std::printf("%-36s %-8s %13s %7s %9s %9.2f\n", "start-up to first preview", "3.7", "", "", "", startMs);
    return 0;
}

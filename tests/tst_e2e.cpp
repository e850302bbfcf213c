// The real program in a real window: its own X server (Xvfb) with a window
// manager, a working folder prepared like the run command's, a screenshot.

#include "x11probe.h"

#include "book/orderbook.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// qRgb fills the alpha byte with 0xFF, so comparisons with screen pixels mask that byte off and
// look at red, green and blue alone.
const QRgb PreviewTan = qRgb(0xC0, 0x9E, 0x6B);

// Generous bounds: they only cut short a run that went wrong.
const int StartTimeoutMs = 60000;
const int ExitTimeoutMs = 30000;

// Returns false at the first file that cannot be copied. QFile::copy does not overwrite, so the
// target must not already hold a file of the same name. Parent folders are made as files need
// them, which means an empty source folder is not carried over; the two folders at the end are
// therefore made explicitly.
bool copyTree(const QString &from, const QString &to)
{
    // Without QDir::Hidden the walk passes over hidden files.
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The path below the source folder decides both the target and the skip: "app.cnf" at the
        // top is left out, while "sub/app.cnf" would be copied.
        const QString relative = QDir(from).relativeFilePath(source);
        // The settings dialog writes app.cnf: a developer's own settings
        // must not leak into the test.
        if (relative == QLatin1String("app.cnf"))
            continue;
        const QString target = QDir(to).filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return QDir().mkpath(QDir(to).filePath(QStringLiteral("imagenes")))
        && QDir().mkpath(QDir(to).filePath(QStringLiteral("proyectos")));
}

// Name, size and modification time of every file below folder.
QMap<QString, QString> listing(const QString &folder)
{
    // A QMap is ordered by key, so two listings compare equal whatever order the iterator visits
    // the files in. Empty folders leave no trace here.
    QMap<QString, QString> files;
    // Hidden files count too, so a stray dot file left behind shows up as a difference.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The time is kept to the millisecond beside the size, so a file rewritten with the very
        // same bytes still differs as long as its time has moved on.
        files.insert(QDir(folder).relativeFilePath(info.filePath()),
                     QString::number(info.size()) + QLatin1Char(' ')
                         + info.lastModified().toString(Qt::ISODateWithMs));
    }
    return files;
}

// Replaces whatever the file held. A short write, or the -1 that write() gives on an error, does
// not match the size and returns false.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Polls about every 50 ms. The condition is tried before the clock is read, so it runs at least
// once even with a timeout of 0, and a slow condition can overrun the limit. No event loop runs
// meanwhile: a condition that depends on a QProcess's output has to pump it itself. What the
// condition stores in captured variables stays there for the caller, also after a timeout.
template<typename Condition>
bool waitFor(Condition condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Asks first, then forces, waiting up to 5 seconds each time. A process that never started returns
// at once, so this may be called after a set-up that stopped early.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

// Runs the built programs as separate processes on a private X server and judges them from
// outside, through their windows, exit codes, output and files. The server, window manager, probe
// and environment are set up once and shared, so initTestCase must succeed before a test can run.
// Each test then prepares its own temporary folder, starts a program there, waits for its window
// and asks it to close. Tests of the main program hand the started process to one shared helper
// for the checks on the window.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsMaximisedShowingTheRibbonAndClosesCleanly();
    void launcherSeedsTheDataFolderAndKeepsChangedSettings();
    void tesvalunTypedAtHomeShowsAFullWindow();
    void ordersProgramShowsTheDayAndCloses();
    void ordersProgramRefusesANewerBook();

private:
    // Kept out of the slots, so QtTest does not run it as a test of its own. A failed check inside
    // it returns from the helper alone; callers must ask QTest::currentTestFailed() before they go
    // on.
    void showsTheRibbonAndCloses(QProcess &program);

    // Holds the private home, runtime, config and cache folders; it is deleted with the test
    // object.
    QTemporaryDir home;
    QProcess server;
    QProcess windowManager;
    QString display;
    // A pointer because the probe needs the display name, which is known only once the server has
    // reported its number.
    std::unique_ptr<X11Probe> probe;
    // The base for the started programs. Tests that need other values change a copy, so one test's
    // settings do not reach the next.
    QProcessEnvironment environment;
};

// The steps depend on each other: the server gives the display number, the probe and the
// environment need that number, and the window manager needs the environment. Without Xvfb the
// tests are skipped, but with Xvfb and no openbox they fail.
void TestEndToEnd::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed (scripts/test.sh installs it)");
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    QVERIFY2(!openbox.isEmpty(), "openbox is needed for a real maximised window (scripts/test.sh installs it)");
    QVERIFY(home.isValid());
    QVERIFY(QFileInfo::exists(QStringLiteral(TESVALUN_BIN)));

    // The server picks a free display itself and writes its number to us.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // "-displayfd 1" makes the server write its number to standard output. Separate channels keep
    // its messages on standard error from mixing with that number.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    QVERIFY2(server.waitForStarted(10000), qPrintable(server.errorString()));
    // waitForReadyRead does the actual reading, as waitFor runs no event loop. Waiting for a whole
    // line matters: if "1" arrived before "07\n", reading too soon would give display 1 instead of
    // 107.
    QVERIFY2(waitFor([&] { server.waitForReadyRead(100); return server.canReadLine(); }, 30000),
             server.readAllStandardError().constData());
    bool ok = false;
    const int number = server.readLine().trimmed().toInt(&ok);
    QVERIFY(ok);
    // X display names put a colon before the number: 99 becomes ":99".
    display = QLatin1Char(':') + QString::number(number);

    probe = std::make_unique<X11Probe>(display);
    QVERIFY2(probe->isOpen(), qPrintable(display));

    // A private home keeps the machine's own settings out of the run.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // The runtime folder has to be accessible to its owner alone; Qt complains about wider
    // permissions.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    // Forces real X11 windows even where the caller's environment names another platform, such as
    // offscreen.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    // These two describe the caller's own desktop session: the Wayland socket to use and the file
    // of X credentials. Neither belongs to the private server.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XAUTHORITY"));

    windowManager.setProcessEnvironment(environment);
    // The window manager's error messages go straight to the test's own error output, where they
    // help to explain a failed start.
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.start(openbox, {QStringLiteral("--sm-disable")});
    QVERIFY2(windowManager.waitForStarted(10000), qPrintable(windowManager.errorString()));
    // A started process does not manage windows yet. A program mapped before it does would not be
    // maximised, so the tests must not begin earlier.
    QVERIFY2(waitFor([&] { return probe->windowManagerRunning(); }, 30000), "the window manager did not start");
}

// The probe and the window manager are both clients of the X server, so they go first and the
// server last, while their connections still work.
void TestEndToEnd::cleanupTestCase()
{
    probe.reset();
    stop(windowManager);
    stop(server);
}

// Takes a program that was just started, follows it from its first window to its exit, and returns
// at the first failed check. Callers merge the output channels, so the text shown on a failure
// includes the error output. If it returns while the program still runs, the caller's QProcess
// kills the program when it is destroyed.
void TestEndToEnd::showsTheRibbonAndCloses(QProcess &program)
{
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    // Reading empties the buffer: each call gives only what has arrived since the call before.
    const auto output = [&] { return QString::fromLocal8Bit(program.readAll()); };

    unsigned long window = 0;
    // The window is found by process id, so other windows on the display do not matter. An id of 0
    // stands for not found. The id may exist before the window is mapped, hence the second test.
    const bool mapped = waitFor([&] {
        window = probe->clientWindowOf(program.processId());
        return window != 0 && probe->state(window).viewable;
    }, StartTimeoutMs);
    QVERIFY2(mapped, qPrintable(QStringLiteral("no window appeared; program output:\n") + output()));

    // Nothing draws with OpenGL, so no GL driver is loaded. Where Mesa is
    // installed it would show here as libGLX_mesa and a *_dri.so, and the
    // sanitizer run would fail on the driver's set-up memory.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    // The kernel lists the mapped files, shared libraries among them, for a living process only,
    // so this has to be read before the window is closed.
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray libraries = maps.readAll();
    QVERIFY2(!libraries.contains("libGLX_mesa") && !libraries.contains("_dri.so"),
             "the window loaded a GL driver");

    // The window manager maximises as it maps; the frame then fills the
    // screen's available area exactly.
    const QRect available = probe->workArea();
    // The result is dropped on purpose. If the wait runs out, the separate checks below say which
    // of the conditions was not met.
    waitFor([&] {
        const X11WindowState s = probe->state(window);
        return s.maximizedHorizontally && s.maximizedVertically && s.frameRect() == available;
    }, 10000);
    // One snapshot, taken once the window has settled. The pixel search and the size checks below
    // use its client rectangle, so they all measure against the same geometry.
    const X11WindowState state = probe->state(window);
    QVERIFY(state.maximizedHorizontally);
    QVERIFY(state.maximizedVertically);
    QCOMPARE(state.frameRect(), available);
    QCOMPARE(state.title, QStringLiteral("TESVALUN \u2013 VORDANE"));
    QVERIFY2(state.iconSizes.contains(QSize(256, 256)), "the window carries no 256 x 256 icon");

    // The preview of the default design: tan ribbon pixels inside the window,
    // spread over a real ribbon's length rather than a stray spot.
    QImage screen;
    int tan = 0;
    QRect tanBounds;
    // Each try takes a new screenshot and starts counting from zero. The values of the last try
    // remain outside the lambda, for the saved picture and the failure message.
    const auto countTan = [&] {
        screen = probe->grabScreen();
        tan = 0;
        tanBounds = QRect();
        // Clipping to the screenshot keeps the scan line and pixel indexes within the image.
        const QRect area = state.client.intersected(screen.rect());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // Reading a line as QRgb values relies on the screenshot having 32 bits per pixel.
            const QRgb *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                // The top byte is masked on both sides because an X screenshot need not carry a
                // meaningful alpha there.
                if ((line[x] & 0xFFFFFF) == (PreviewTan & 0xFFFFFF)) {
                    ++tan;
                    // Grows the box around the pixels found so far; a null rectangle united with
                    // the first pixel gives that pixel. Pixels at (10, 20) and (500, 40) give a
                    // box of 491 x 21.
                    tanBounds |= QRect(x, y, 1, 1);
                }
            }
        }
        // Both limits must hold: the count rules out a thin scatter of matching pixels, the width
        // a compact patch of the same colour.
        return tan >= 500 && tanBounds.width() >= 400;
    };
    const bool shown = waitFor(countTan, StartTimeoutMs);
    // Named after the running test, so that the tests sharing this helper do not overwrite each
    // other's picture.
    const QString shot = QStringLiteral("tst_e2e-%1.png").arg(QTest::currentTestFunction());
    // Saved before the check, so a failed search leaves its picture behind as well.
    screen.save(shot);
    QVERIFY2(shown, qPrintable(QStringLiteral("preview not found: %1 tan pixels spanning %2 x %3 px "
                                              "(screenshot %4)")
                                   .arg(tan).arg(tanBounds.width()).arg(tanBounds.height()).arg(shot)));
    QVERIFY(state.client.contains(tanBounds));
    // The first preview is composed before the window is maximised; the
    // label then grows to the window's width and the ribbon, wider than
    // tall, must grow with it rather than stay at the label's first width.
    QVERIFY2(tanBounds.width() * 10 >= state.client.width() * 9,
             qPrintable(QStringLiteral("the preview spans %1 px of a window %2 px wide (screenshot tst_e2e-screen.png)")
                            .arg(tanBounds.width()).arg(state.client.width())));
    // The window shows more than the ribbon: its controls are there too.
    QVERIFY(tan < state.client.width() * state.client.height() / 2);

    // Asks the window to close, as its close button would, so the program ends through its own
    // shutdown and its exit code means something.
    QVERIFY(probe->requestClose(window));
    QVERIFY2(program.waitForFinished(ExitTimeoutMs), "the program did not end after its window was closed");
    const QString log = output();
    // Checked before the exit code, which has a meaning only when the process did not crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, qPrintable(log));
}

// Runs the program inside a copy of the run folder and compares the folder's files before and
// after.
void TestEndToEnd::startsMaximisedShowingTheRibbonAndClosesCleanly()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QFileInfo::exists(QStringLiteral(TESVALUN_RUN_DIR "/Tesvalun.cnf")));
    QVERIFY(copyTree(QStringLiteral(TESVALUN_RUN_DIR), work.path()));
    // Taken after the copy and before the start, so changes made while the program starts or runs
    // are caught too, not just those made on closing.
    const QMap<QString, QString> before = listing(work.path());

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(work.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TESVALUN_BIN), QStringList());
    showsTheRibbonAndCloses(program);
    if (QTest::currentTestFailed())
        return;
    // Closing writes nothing into the working folder.
    QCOMPARE(listing(work.path()), before);
}

// What people type in a terminal after installing the package: tesvalun, in
// their home folder, which holds none of the program's files.
void TestEndToEnd::tesvalunTypedAtHomeShowsAFullWindow()
{
    const QString root = qEnvironmentVariable("TESVALUN_PACKAGE_ROOT");
    if (root.isEmpty())
        QSKIP("needs an unpacked package in TESVALUN_PACKAGE_ROOT (scripts/test-package.sh)");
    const QString command = root + QStringLiteral("/usr/bin/tesvalun");
    QVERIFY2(QFileInfo(command).isExecutable(), qPrintable(command));

    // This local home hides the member of the same name. Its path contains a space, so a start
    // script that splits paths at spaces would fail here.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tesvalun home-XXXXXX"));
    QVERIFY(home.isValid());
    QProcessEnvironment atHome = environment;
    atHome.insert(QStringLiteral("HOME"), home.path());
    // Without this variable the default applies, .local/share below HOME, which is where the files
    // are looked for afterwards.
    atHome.remove(QStringLiteral("XDG_DATA_HOME"));

    QProcess program;
    program.setProcessEnvironment(atHome);
    program.setWorkingDirectory(home.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(command, QStringList());
    showsTheRibbonAndCloses(program);
    if (QTest::currentTestFailed())
        return;
    // It worked in the user's working folder, and left the home alone.
    const QString work = home.filePath(QStringLiteral(".local/share/tesvalun"));
    for (const char *name : {"Tesvalun.cnf", "es.lng", "en.lng", "cenefa.png", "help.pdf"})
        QVERIFY2(QFileInfo(QDir(work).filePath(QLatin1String(name))).isFile(), name);
    // QDir::Hidden is needed to see .local at all. The config and cache variables still point into
    // the shared private home, so what goes there does not appear in this one.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {QStringLiteral(".local")});
}

// The installed way in: the desktop entry's launcher, from a package unpacked
// into TESVALUN_PACKAGE_ROOT (scripts/test-package.sh sets it; the folder is
// the test's to change).
void TestEndToEnd::launcherSeedsTheDataFolderAndKeepsChangedSettings()
{
    const QString root = qEnvironmentVariable("TESVALUN_PACKAGE_ROOT");
    if (root.isEmpty())
        QSKIP("needs an unpacked package in TESVALUN_PACKAGE_ROOT (scripts/test-package.sh)");
    const QString launcher = root + QStringLiteral("/usr/bin/tesvalun-start");
    const QString shipped = root + QStringLiteral("/usr/share/tesvalun");
    QVERIFY2(QFileInfo(launcher).isExecutable(), qPrintable(launcher));

    // A space in the path, as in many a home folder.
    QTemporaryDir data(QDir::tempPath() + QStringLiteral("/tesvalun data-XXXXXX"));
    QVERIFY(data.isValid());
    const QString work = data.filePath(QStringLiteral("tesvalun"));
    // XDG_DATA_HOME points at the temporary folder, so the launcher's data folder is expected
    // there, at "tesvalun" below it.
    QProcessEnvironment launcherEnvironment = environment;
    launcherEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());

    // Used twice on the same data folder: first while it is empty, then after both it and the
    // package have changed. Each run has its own QProcess.
    const auto start = [&] {
        QProcess program;
        program.setProcessEnvironment(launcherEnvironment);
        // The launcher, not the caller's folder, decides where it runs.
        program.setWorkingDirectory(QDir::rootPath());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(launcher, QStringList());
        showsTheRibbonAndCloses(program);
    };
    // An unreadable file gives a marker instead of empty bytes, so a missing copy does not pass
    // for a copy of an empty file.
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    };
    // Paths relative to the package's data folder, subfolders included, so the same name can be
    // looked up in the user's folder.
    const auto shippedFiles = [&] {
        QStringList names;
        QDirIterator it(shipped, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QDir(shipped).relativeFilePath(it.next());
        names.sort();
        return names;
    };

    start();
    if (QTest::currentTestFailed())
        return;
    const QStringList names = shippedFiles();
    // Guards the loop below, which would pass without comparing anything if the list were empty.
    QVERIFY(names.contains(QStringLiteral("Tesvalun.cnf")));
    for (const QString &name : names)
        QVERIFY2(contents(QDir(work).filePath(name)) == contents(QDir(shipped).filePath(name)), qPrintable(name));

    // The user's own settings, and a newer package whose English texts
    // changed and that brings a new sample.
    const QByteArray settings = "{\n    \"MaxDriver\": 250,\n    \"Printer\": \"Tienda\"\n}\n";
    // The package's next version does not touch this file; it exists to show that a second start
    // leaves it byte for byte as it was.
    QVERIFY(writeFile(QDir(work).filePath(QStringLiteral("app.cnf")), settings));
    const QByteArray english = contents(QDir(shipped).filePath(QStringLiteral("en.lng")));
    // Writing the same JSON in compact form changes the bytes but not the texts, so the program
    // can still read the file.
    const QByteArray newEnglish =
        QJsonDocument::fromJson(english).toJson(QJsonDocument::Compact) + '\n';
    // If the bytes had stayed the same, the comparison after the second start could not tell a
    // refreshed file from an old one.
    QVERIFY(!newEnglish.isEmpty() && newEnglish != english);
    QVERIFY(writeFile(QDir(shipped).filePath(QStringLiteral("en.lng")), newEnglish));
    // The sample lies in a subfolder and has a space in its name, so the second start must cope
    // with both.
    const QString sample = QStringLiteral("proyectos/nueva muestra.prj");
    QVERIFY(QFile::copy(QDir(shipped).filePath(QStringLiteral("Tesvalun.cnf")), QDir(shipped).filePath(sample)));

    start();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(contents(QDir(work).filePath(QStringLiteral("app.cnf"))), settings);
    QCOMPARE(contents(QDir(work).filePath(QStringLiteral("en.lng"))), newEnglish);
    QCOMPARE(contents(QDir(work).filePath(sample)), contents(QDir(shipped).filePath(sample)));
}

// The test process needs no display of its own; the programs it starts bring the windows. The
// slots defined below still belong to the run, since the class declares them.
QTEST_GUILESS_MAIN(TestEndToEnd)

void TestEndToEnd::ordersProgramShowsTheDayAndCloses()
{
    QTemporaryDir work;
    QVERIFY(copyTree(QStringLiteral(TESVALUN_RUN_DIR), work.path()));
    {
        // The inner block ends the book's life before the program opens the same file.
        OrderBook book;
        QVERIFY(book.openSqlite(orderBookPath(work.path())));
        Order o;
        o.customer = QStringLiteral("Manuel García");
        // Due today, so the order falls on the current day.
        o.due = QDateTime(QDate::currentDate(), QTime(11, 0));
        OrderRibbon r;
        r.text1 = QStringLiteral("Descansa en paz");
        o.ribbons = {r, r};
        QVERIFY(book.saveOrder(&o));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // The folder is passed with -d instead of being set as the working folder.
    program.start(QStringLiteral(TESVALUN_ORDERS_BIN), {QStringLiteral("-d"), work.path()});
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    unsigned long window = 0;
    QVERIFY2(waitFor([&] {
        window = probe->clientWindowOf(program.processId());
        return window != 0 && probe->state(window).viewable;
    }, StartTimeoutMs), program.readAll().constData());
    // Waits for the vertical state alone and drops the result; the check below asks for both
    // directions.
    waitFor([&] { return probe->state(window).maximizedVertically; }, 10000);
    const X11WindowState state = probe->state(window);
    QVERIFY(state.maximizedHorizontally && state.maximizedVertically);
    QCOMPARE(state.title, QStringLiteral("Tesvalun \u2014 pedidos"));
    QVERIFY2(state.iconSizes.contains(QSize(256, 256)), "the window carries no 256 x 256 icon");
    // As the window: no GL driver for a program that draws none.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray libraries = maps.readAll();
    QVERIFY2(!libraries.contains("libGLX_mesa") && !libraries.contains("_dri.so"),
             "the orders program loaded a GL driver");
    // Kept for people to look at; nothing compares it.
    probe->grabScreen().save(QStringLiteral("tst_e2e-orders.png"));
    QVERIFY(probe->requestClose(window));
    QVERIFY2(program.waitForFinished(ExitTimeoutMs), "the orders program did not end after its window was closed");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, program.readAll().constData());
    // Closed cleanly: the write-ahead log is folded back into the book.
    QVERIFY(!QFileInfo::exists(orderBookPath(work.path()) + QStringLiteral("-wal")));
}

// Makes a real book, raises its schema number to 9, and expects the program to show a message,
// exit with code 1 and leave the file's bytes as they were.
void TestEndToEnd::ordersProgramRefusesANewerBook()
{
    QTemporaryDir work;
    QVERIFY(copyTree(QStringLiteral(TESVALUN_RUN_DIR), work.path()));
    const QString path = orderBookPath(work.path());
    {
        OrderBook book;
        QVERIFY(book.openSqlite(path));
    }
    {
        // A connection name of its own keeps this separate from the default connection. The block
        // matters too: the QSqlDatabase handle must be gone before removeDatabase, or Qt warns
        // that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // exec() also succeeds when no row matches; the "(esquema 9)" looked for in the program's
        // output shows that the new value was really stored.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE book_meta SET value = '9' WHERE name = 'schema'")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    // Read after the test's own connection is closed and before the program starts, so later
    // differences come from the program.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    QProcess program;
    program.setProcessEnvironment(environment);
    // The channels stay separate here, because the refusal is looked for on standard error.
    program.start(QStringLiteral(TESVALUN_ORDERS_BIN), {QStringLiteral("-d"), work.path()});
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    // The refusal is a message on screen, which the operator closes.
    unsigned long box = 0;
    // The shared helper does not fit, as it expects a maximised window with a ribbon. Any viewable
    // window of this process will do.
    QVERIFY(waitFor([&] {
        box = probe->clientWindowOf(program.processId());
        return box != 0 && probe->state(box).viewable;
    }, StartTimeoutMs));
    QVERIFY(probe->requestClose(box));
    QVERIFY(program.waitForFinished(ExitTimeoutMs));
    QCOMPARE(program.exitCode(), 1);
    // Decoded as UTF-8 because the expected words contain accented letters.
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("versión más nueva")) && said.contains(QStringLiteral("(esquema 9)")),
             qPrintable(said));
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // Compares the whole content, so even a small write to the refused book would fail the test.
    QVERIFY(after.readAll() == before);
}

#include "tst_e2e.moc"

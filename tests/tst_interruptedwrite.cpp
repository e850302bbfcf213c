// Saves that fail or are cut off part-way must leave the previous file as it
// was. A child process (this test binary, started with --child) runs the real
// main window and saves a project or app.cnf under a small RLIMIT_FSIZE: with
// SIGXFSZ at its default action the child is killed in the middle of the
// write, as by a crash or a power cut; with SIGXFSZ ignored the write fails
// as on a full disk, and the project save must tell the operator.

#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "robustnesshelpers.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

namespace {

const char *const OldProject = R"({
    "CLargo": 50,
    "CAlto": 8,
    "Texto1": "El diseño de ayer",
    "Fuente1": "DejaVu Sans",
    "Posicion1": 1
}
)";

const char *const OldAppConfiguration = R"({
    "ImgPath": "/srv/cintas/imagenes",
    "MaxDriver": 1234,
    "Printer": "Cinta-Vieja",
    "PrjPath": "/srv/cintas/proyectos"
}
)";

// The design and settings the child writes: long enough that every limit
// used below cuts the new file short.
QString newText()
{
    return QString(3000, QLatin1Char('n'));
}

void say(const char *line)
{
    std::fprintf(stdout, "%s\n", line);
    std::fflush(stdout);
}

bool limitFileSize(rlim_t bytes)
{
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

bool liftFileSizeLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// --child FOLDER project|settings LIMIT killed|failing|retry
int runChild(int argc, char **argv)
{
    if (argc != 6)
        return 2;
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QByteArray operation = argv[3];
    const rlim_t limit = rlim_t(QByteArray(argv[4]).toULongLong());
    const QByteArray mode = argv[5];
    if (!QDir::setCurrent(folder))
        return 3;

    MainWindow window;
    window.show();
    window.ui->Texto1->setText(newText());
    window.printerName = newText();

    // Answers every message box, reporting its text.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            const QByteArray text = "MESSAGE " + box->text().toUtf8().replace('\n', ' ');
            say(text.constData());
            box->accept();
        }
    });
    answer.start(10);

    std::signal(SIGXFSZ, mode == "killed" ? SIG_DFL : SIG_IGN);
    const auto save = [&] {
        if (operation == "project")
            window.saveProject(folder + QStringLiteral("/design.prj"));
        else
            window.saveAppConfiguration();
    };
    if (!limitFileSize(limit))
        return 4;
    say("SAVING");
    save();
    say("RETURNED");
    if (mode == "retry") {
        if (!liftFileSizeLimit())
            return 5;
        save();
        say("SAVED AGAIN");
    }
    return 0;
}

struct ChildRun
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QStringList lines;
    QByteArray errors;
};

ChildRun runSaveInChild(const QString &folder, const QString &operation, qint64 limit, const QString &mode)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), folder, operation, QString::number(limit), mode});
    ChildRun run;
    run.finished = child.waitForFinished(120000);
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    run.status = child.exitStatus();
    run.exitCode = child.exitCode();
    run.lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = child.readAllStandardError();
    return run;
}

QStringList messages(const ChildRun &run)
{
    return run.lines.filter(QRegularExpression(QStringLiteral("^MESSAGE ")));
}

// Files beside the target whose names start with its name: what a failed
// write left behind.
QStringList leftovers(const QString &target)
{
    const QFileInfo info(target);
    QStringList found = info.dir().entryList({info.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    found.removeAll(info.fileName());
    return found;
}

} // namespace

class TestInterruptedWrite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cutOffSaveKeepsOldFile_data();
    void cutOffSaveKeepsOldFile();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void failedSaveOfNewFileLeavesNoFile();
    void saveAfterFailureSucceeds_data();
    void saveAfterFailureSucceeds();
    void unlimitedSaveReplacesFile_data();
    void unlimitedSaveReplacesFile();

private:
    QString targetFile(const QString &operation) const;

    std::unique_ptr<WorkFolder> folder;
};

void TestInterruptedWrite::initTestCase()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_max < (1 << 20))
        QSKIP("this environment's hard file size limit leaves no room for a save");
}

void TestInterruptedWrite::init()
{
    folder = std::make_unique<WorkFolder>();
    QVERIFY(prepareRibbonFolder(*folder));
    QVERIFY(folder->write(QStringLiteral("design.prj"), OldProject));
    QVERIFY(folder->write(QStringLiteral("app.cnf"), OldAppConfiguration));
}

void TestInterruptedWrite::cleanup()
{
    folder.reset();
}

QString TestInterruptedWrite::targetFile(const QString &operation) const
{
    return folder->file(operation == QLatin1String("project") ? QStringLiteral("design.prj")
                                                            : QStringLiteral("app.cnf"));
}

void TestInterruptedWrite::cutOffSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("limit");

    for (const char *operation : {"project", "settings"}) {
        for (qint64 limit : {qint64(0), qint64(1), qint64(100), qint64(2000)})
            QTest::addRow("%s, cut at %lld bytes", operation, limit) << QString::fromLatin1(operation) << limit;
    }
}

// The child dies inside the write; whatever it had written, the file under
// the old name still holds the old bytes.
void TestInterruptedWrite::cutOffSaveKeepsOldFile()
{
    QFETCH(QString, operation);
    QFETCH(qint64, limit);

    const QString target = targetFile(operation);
    const QByteArray before = fileBytes(target);
    const ChildRun run = runSaveInChild(folder->path(), operation, limit, QStringLiteral("killed"));
    QVERIFY(run.finished);
    QVERIFY2(run.lines.contains(QStringLiteral("SAVING")), run.errors.constData());
    QVERIFY2(!run.lines.contains(QStringLiteral("RETURNED")), "the write was not cut off");
    QCOMPARE(run.status, QProcess::CrashExit);
    QCOMPARE(run.exitCode, int(SIGXFSZ));
    QCOMPARE(fileBytes(target), before);
}

void TestInterruptedWrite::failedSaveKeepsOldFile_data()
{
    cutOffSaveKeepsOldFile_data();
}

// The write fails as on a full disk: the old file stays byte-identical, the
// project save tells the operator and names the file, app.cnf stays silent.
void TestInterruptedWrite::failedSaveKeepsOldFile()
{
    QFETCH(QString, operation);
    QFETCH(qint64, limit);

    const QString target = targetFile(operation);
    const QByteArray before = fileBytes(target);
    const ChildRun run = runSaveInChild(folder->path(), operation, limit, QStringLiteral("failing"));
    QVERIFY(run.finished);
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, run.errors.constData());
    QVERIFY(run.lines.contains(QStringLiteral("RETURNED")));
    QCOMPARE(fileBytes(target), before);
    QCOMPARE(leftovers(target), QStringList());
    if (operation == QLatin1String("project")) {
        QCOMPARE(messages(run).size(), 1);
        QVERIFY2(messages(run).first().contains(QStringLiteral("design.prj")), qPrintable(messages(run).first()));
    } else {
        QCOMPARE(messages(run).size(), 0);
    }
}

// Saving under a new name that fails leaves no file, not an empty or
// truncated one, behind that name.
void TestInterruptedWrite::failedSaveOfNewFileLeavesNoFile()
{
    QVERIFY(QFile::remove(folder->file(QStringLiteral("design.prj"))));
    const ChildRun run = runSaveInChild(folder->path(), QStringLiteral("project"), 100, QStringLiteral("failing"));
    QVERIFY(run.finished);
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, run.errors.constData());
    QCOMPARE(messages(run).size(), 1);
    QVERIFY(!QFile::exists(folder->file(QStringLiteral("design.prj"))));
}

void TestInterruptedWrite::saveAfterFailureSucceeds_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("project") << QStringLiteral("project");
    QTest::newRow("settings") << QStringLiteral("settings");
}

// Once the disk has room again the next save goes through: a failure leaves
// nothing behind that spoils the later writes.
void TestInterruptedWrite::saveAfterFailureSucceeds()
{
    QFETCH(QString, operation);

    const QString target = targetFile(operation);
    const QByteArray before = fileBytes(target);
    const ChildRun run = runSaveInChild(folder->path(), operation, 100, QStringLiteral("retry"));
    QVERIFY(run.finished);
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, run.errors.constData());
    QVERIFY(run.lines.contains(QStringLiteral("SAVED AGAIN")));
    QCOMPARE(messages(run).size(), operation == QLatin1String("project") ? 1 : 0);
    const QByteArray after = fileBytes(target);
    QVERIFY(after != before);
    QVERIFY(after.contains(newText().toUtf8()));
    QCOMPARE(leftovers(target), QStringList());
}

void TestInterruptedWrite::unlimitedSaveReplacesFile_data()
{
    saveAfterFailureSucceeds_data();
}

// The same child with room to spare replaces the file completely: the
// checks above see a real difference between a failed and a finished save.
void TestInterruptedWrite::unlimitedSaveReplacesFile()
{
    QFETCH(QString, operation);

    const QString target = targetFile(operation);
    const ChildRun run = runSaveInChild(folder->path(), operation, 1 << 20, QStringLiteral("failing"));
    QVERIFY(run.finished);
    QVERIFY2(run.status == QProcess::NormalExit && run.exitCode == 0, run.errors.constData());
    QCOMPARE(messages(run).size(), 0);
    const QJsonObject saved = QJsonDocument::fromJson(fileBytes(target)).object();
    if (operation == QLatin1String("project")) {
        QCOMPARE(saved.value(QStringLiteral("Texto1")).toString(), newText());
        QCOMPARE(saved.size(), 35);
    } else {
        QCOMPARE(saved.value(QStringLiteral("Printer")).toString(), newText());
        QCOMPARE(saved.size(), 4);
    }
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInterruptedWrite test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interruptedwrite.moc"

// The README's commands for shops, typed as the README says: in a copy of
// the run folder, with the batch command one folder up, printing on a
// private CUPS whose queue has the README's printer name.

#include "cups/privatecups.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The shell lines of the fenced blocks of the README's section for shops,
// comments dropped.
QStringList shopCommands()
{
    // README_FILE is a path fixed at build time. If it cannot be opened the list stays empty,
    // which the row count check later reports.
    QFile file(QStringLiteral(README_FILE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList commands;
    bool inSection = false, inBlock = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Only second-level headings switch the section; a "### " line does not match, so
        // subsections stay inside it.
        if (line.startsWith(QLatin1String("## ")))
            inSection = line.startsWith(QLatin1String("## For shops"));
        else if (inSection && line.startsWith(QLatin1String("```")))
            inBlock = !inBlock;
        else if (inSection && inBlock) {
            // Cuts at the first " #", so "cmd -o a.pdf # note" becomes "cmd -o a.pdf", while the #
            // in "a#1" stays. Each line is a command of its own.
            const QString command = line.section(QLatin1String(" #"), 0, 0).trimmed();
            if (!command.isEmpty())
                commands << command;
        }
    }
    return commands;
}

// Copies file by file, making parent folders as needed: from/a/b.txt becomes to/a/b.txt. Empty
// folders and hidden files are left out. It stops at the first failure, and an existing target
// counts as one because QFile::copy does not overwrite.
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

} // namespace

class TestReadme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shopCommandRunsAsWritten_data();
    void shopCommandRunsAsWritten();

private:
    // One server shared by all rows, so its job count grows from row to row.
    PrivateCups cups;
};

void TestReadme::initTestCase()
{
    // The printer the README's print run names.
    QVERIFY2(cups.startWithQueues({QStringLiteral("Cintas")}), qPrintable(cups.errorString()));
}

void TestReadme::shopCommandRunsAsWritten_data()
{
    QTest::addColumn<QString>("command");
    const QStringList commands = shopCommands();
    for (const QString &command : commands)
        QTest::newRow(qPrintable(command)) << command;
    // A proof, a preview, a dry run, a day's PDF and a print run.
    QVERIFY2(commands.size() >= 5, qPrintable(commands.join(QLatin1Char('\n'))));
}

void TestReadme::shopCommandRunsAsWritten()
{
    QFETCH(QString, command);
    // A fresh folder for each command, so a file left by one cannot satisfy the check of another.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString run = root.filePath(QStringLiteral("run"));
    QVERIFY(copyTree(QStringLiteral(TESVALUN_RUN_DIR), run));
    // Placed beside the run folder, so that ../tesvalun-batch resolves from inside it.
    QVERIFY(QFile::link(QStringLiteral(TESVALUN_BATCH_BIN), root.filePath(QStringLiteral("tesvalun-batch"))));

    // Taken before the command runs, since earlier rows may have printed.
    const int jobs = cups.jobCount();
    QProcess shell;
    shell.setWorkingDirectory(run);
    // Error output is merged in, so a failing command shows its own message.
    shell.setProcessChannelMode(QProcess::MergedChannels);
    // Run through sh so that quotes and wildcards work as they do when typed.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    QVERIFY(shell.waitForFinished(120000));
    const QByteArray output = shell.readAll();
    QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0, output.constData());

    // Captures the word after " -o ", later resolved against the run folder.
    const QRegularExpressionMatch out = QRegularExpression(QStringLiteral(" -o (\\S+)")).match(command);
    // Tested before the plain -o case, because a dry run names an output too. Without -o the path
    // would be the run folder itself, which exists, and the row would fail.
    if (command.contains(QLatin1String("--dry-run"))) {
        QVERIFY2(!QFileInfo::exists(QDir(run).filePath(out.captured(1))), "a dry run wrote its output");
        QCOMPARE(cups.jobCount(), jobs);
    } else if (out.hasMatch()) {
        // The size of a missing file is 0, so this covers both a missing and an empty output.
        QVERIFY2(QFileInfo(QDir(run).filePath(out.captured(1))).size() > 0, qPrintable(out.captured(1)));
    } else {
        QVERIFY2(command.contains(QLatin1String("-p Cintas")), "a command that neither writes nor prints");
        // The command may return before its job is done, so the queue has to drain before the
        // results are read.
        QVERIFY2(cups.waitUntilIdle(120000), qPrintable(cups.errorString() + cups.logs()));
        QVERIFY(cups.jobCount() > jobs);
        QVERIFY(!cups.outputPdfs(QStringLiteral("Cintas")).isEmpty());
    }
}

// No GUI application is needed here, as the commands run in processes of their own.
QTEST_GUILESS_MAIN(TestReadme)
#include "tst_readme.moc"

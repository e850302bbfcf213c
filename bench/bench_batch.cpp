// Rows per second and peak memory of the batch command: CSVs of 1 m ribbons
// over the sample project, each to one PDF, one run of the real program per
// size (its own peak resident memory, from wait4).
//
//   bench_batch [ROWS...]     default: 50 100 500

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Recurses into each folder and stops at the first failure, leaving what was copied so far.
// QFile::copy refuses to overwrite, so the target must not hold the same files already.
bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// One row per ribbon, each its own text, all a metre long.
bool writeCsv(const QString &path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("Texto1;Texto2;CLargo\n");
    // The family number is i * 7 % 1000: row 1 gives 7, row 143 gives 1. As 7 and 1000 share no
    // factor, it repeats only after 1000 rows.
    for (int i = 1; i <= rows; ++i)
        file.write(QStringLiteral("Pedido %1;De la familia %2;100\n").arg(i).arg(i * 7 % 1000).toUtf8());
    return file.error() == QFile::NoError;
}

struct Measure
{
    int status = -1;
    double seconds = 0;
    long maxRssKb = 0;
};

// Forks, runs the program in the given folder and waits for it. The status stays -1 if the fork or
// the wait fails, and is 127 if the child could not get as far as the program.
Measure runBatch(const QString &folder, const QStringList &arguments)
{
    Measure m;
    QList<QByteArray> args{QByteArray(TESVALUN_BATCH_BIN)};
    for (const QString &a : arguments)
        args << a.toLocal8Bit();
    std::vector<char *> argv;
    // The pointers lead into the byte arrays of args, which must stay alive and unchanged until
    // execv. The closing null pointer marks the end of the list for execv.
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Encoded before the fork, so that the child has nothing left to do but system calls.
    const QByteArray where = QFile::encodeName(folder);

    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The dry run's listing is not what is measured.
        const int null = ::open("/dev/null", O_WRONLY);
        // The folder change makes the relative project path resolve. Standard error is left alone,
        // so the program's complaints still show.
        if (::chdir(where.constData()) != 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage;
    // wait4 reports the usage of this one child, where getrusage would give the largest of the
    // children so far.
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return m;
    m.seconds = clock.nsecsElapsed() / 1e9;
    // A child ended by a signal has no exit status and counts as -1.
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in KiB, so main divides by 1024 for MiB.
    m.maxRssKb = usage.ru_maxrss;
    return m;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (const QString &a : app.arguments().mid(1))
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {50, 100, 500};

    // The CSVs and PDFs go into this copy, so the sample project stays as it was.
    QTemporaryDir dir;
    if (!dir.isValid() || !copyTree(QStringLiteral(TESVALUN_RUN_DIR), dir.path())) {
        std::fprintf(stderr, "bench_batch: cannot copy %s\n", TESVALUN_RUN_DIR);
        return 1;
    }
    // Set in this process and inherited by each child across fork and exec.
    qputenv("QT_QPA_PLATFORM", "offscreen");

    std::printf("%6s %9s %9s %11s %11s %9s\n", "rows", "seconds", "rows/s", "peak MiB", "PDF MiB", "check s");
    for (const int rows : sizes) {
        const QString csv = dir.filePath(QStringLiteral("rows-%1.csv").arg(rows));
        const QString pdf = dir.filePath(QStringLiteral("rows-%1.pdf").arg(rows));
        if (!writeCsv(csv, rows))
            return 1;
        const QStringList common{QStringLiteral("-q"), QStringLiteral("--csv"), csv, QStringLiteral("-o"), pdf,
                                 QStringLiteral("proyectos/corona.prj")};
        // The same arguments with --dry-run in front, timed apart for the last column.
        const Measure check = runBatch(dir.path(), QStringList{QStringLiteral("--dry-run")} + common);
        const Measure full = runBatch(dir.path(), common);
        if (check.status != 0 || full.status != 0) {
            std::fprintf(stderr, "bench_batch: the command failed (%d, %d)\n", check.status, full.status);
            return 1;
        }
        std::printf("%6d %9.2f %9.1f %11.1f %11.2f %9.2f\n", rows, full.seconds, rows / full.seconds,
                    full.maxRssKb / 1024.0, QFileInfo(pdf).size() / 1048576.0, check.seconds);
        std::fflush(stdout);
    }
    return 0;
}

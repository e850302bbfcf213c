/*
 * Runs a PostgreSQL server for one test, using the programs found under the Debian tree. start()
 * picks the user to run as, gives that user the temporary folder, runs initdb the first time,
 * launches postgres and then polls with adminStatement() until a query succeeds. stop() ends the
 * process but leaves the data folder and the initialised flag, so a later start() goes straight to
 * launching. Both child processes are ServerProcess objects, which drop root and ask for a death
 * signal before the program is loaded. Failures return false and leave their reason in the shared
 * error string.
 */
#include "privatepostgres.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

const char Binaries[] = "/usr/lib/postgresql";

QString toolPath(const QString &name)
{
    // The newest installed major version.
    QStringList versions = QDir(QString::fromLatin1(Binaries)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, because as text "9" would sort above "16". A folder name that is not a
    // whole number converts to 0 and goes last.
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : versions) {
        const QString tool = QStringLiteral("%1/%2/bin/%3").arg(QLatin1String(Binaries), version, name);
        // A version folder may hold client tools without the server, so the search falls through
        // to the next older version. An empty result means no version has the tool.
        if (QFileInfo(tool).isExecutable())
            return tool;
    }
    return QString();
}

// The server refuses to run as root; a test run as root hands it to nobody.
struct Unprivileged
{
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    Unprivileged()
    {
        if (uid != 0)
            return;
        // Without a user called nobody the uid stays 0, which start() takes as its sign to give
        // up.
        if (const passwd *user = ::getpwnam("nobody")) {
            uid = user->pw_uid;
            gid = user->pw_gid;
        }
    }
};

class ServerProcess : public QProcess
{
public:
    explicit ServerProcess(const Unprivileged &as, int deathSignal)
        : as(as), deathSignal(deathSignal)
    {
    }

protected:
    // Runs in the child between fork and exec, so it keeps to plain system calls.
    void setupChildProcess() override
    {
        if (::geteuid() == 0) {
            // The groups go first: once setuid() has given up root, the process may no longer
            // change them. _exit() leaves without running the exit handlers copied from the test
            // process, and the parent sees an ordinary exit code of 126.
            if (::setgroups(0, nullptr) != 0 || ::setgid(as.gid) != 0 || ::setuid(as.uid) != 0)
                ::_exit(126);
        }
#ifdef Q_OS_LINUX
        // After the change of user, which clears it.
        if (deathSignal)
            ::prctl(PR_SET_PDEATHSIG, deathSignal);
#endif
    }

private:
    Unprivileged as;
    int deathSignal;
};

QString tempFolder()
{
    // Socket paths hold little more than a hundred bytes.
    const QString temp = QDir::tempPath();
    // With 60 characters of folder, 19 of "/tesvalun-pg-XXXXXX" and 14 of "/.s.PGSQL.5432", the
    // socket path comes to 93, below the 108 bytes Linux allows.
    return temp.size() <= 60 ? temp : QStringLiteral("/tmp");
}

} // namespace

PrivatePostgres::PrivatePostgres()
    : root(tempFolder() + QStringLiteral("/tesvalun-pg-XXXXXX"))
{
}

PrivatePostgres::~PrivatePostgres()
{
    // The server has to be gone before root is destroyed, since QTemporaryDir then deletes the
    // folder the server works in.
    stop();
}

bool PrivatePostgres::installed()
{
    return !toolPath(QStringLiteral("initdb")).isEmpty() && !toolPath(QStringLiteral("postgres")).isEmpty();
}

QString PrivatePostgres::path(const QString &relative) const
{
    return root.path() + QLatin1Char('/') + relative;
}

QString PrivatePostgres::socketFolder() const
{
    return root.path();
}

bool PrivatePostgres::fail(const QString &why)
{
    error = why;
    return false;
}

QString PrivatePostgres::logs() const
{
    QFile file(path(QStringLiteral("server.log")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Keeps the last 30 pieces. A final line end yields an empty last piece, so 40 full lines
    // split into 41 and the last 29 of them are returned.
    return lines.mid(qMax(0, lines.size() - 30)).join(QLatin1Char('\n'));
}

bool PrivatePostgres::isRunning() const
{
    return server && server->state() == QProcess::Running;
}

bool PrivatePostgres::start()
{
    if (isRunning())
        return true;
    if (!installed())
        return fail(QStringLiteral("the PostgreSQL server is not installed (Debian package postgresql)"));
    if (!root.isValid())
        return fail(QStringLiteral("no temporary folder: ") + root.errorString());
    const Unprivileged as;
    if (as.uid == 0)
        return fail(QStringLiteral("no unprivileged user (nobody) to run the server as"));
    const QByteArray rootName = QFile::encodeName(root.path());
    // QTemporaryDir makes the folder for its owner alone, so a server running as nobody could not
    // enter one that belongs to root.
    if (::geteuid() == 0 && ::chown(rootName.constData(), as.uid, as.gid) != 0)
        return fail(QStringLiteral("cannot give %1 to the server's user").arg(root.path()));

    if (!initialised) {
        ServerProcess initdb(as, SIGKILL);
        initdb.setProcessChannelMode(QProcess::MergedChannels);
        initdb.setWorkingDirectory(root.path());
        // No fsync: the data is thrown away after the test.
        initdb.start(toolPath(QStringLiteral("initdb")),
                     {QStringLiteral("--pgdata=") + path(QStringLiteral("data")), QStringLiteral("--username=") + user(),
                      QStringLiteral("--auth=trust"), QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"),
                      QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")});
        if (!initdb.waitForFinished(60000) || initdb.exitStatus() != QProcess::NormalExit || initdb.exitCode() != 0)
            return fail(QStringLiteral("initdb failed: ") + QString::fromLocal8Bit(initdb.readAll()));
        // Set after a successful run only, so a failed initdb is tried again by the next start().
        initialised = true;
    }

    // SIGQUIT: an immediate stop when the test process dies.
    server.reset(new ServerProcess(as, SIGQUIT));
    server->setWorkingDirectory(root.path());
    // Both streams append to one file, which logs() reads; a restart keeps what the earlier server
    // wrote.
    server->setStandardOutputFile(path(QStringLiteral("server.log")), QIODevice::Append);
    server->setStandardErrorFile(path(QStringLiteral("server.log")), QIODevice::Append);
    server->start(toolPath(QStringLiteral("postgres")),
                  {QStringLiteral("-D"), path(QStringLiteral("data")), QStringLiteral("-k"), root.path(),
                   QStringLiteral("-p"), QString::number(port()), QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                   QStringLiteral("-c"), QStringLiteral("fsync=off"), QStringLiteral("-c"),
                   QStringLiteral("synchronous_commit=off"), QStringLiteral("-c"), QStringLiteral("full_page_writes=off")});
    if (!server->waitForStarted(10000))
        return fail(QStringLiteral("postgres did not start: ") + server->errorString());

    // Ready when it answers on its socket.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        if (server->state() != QProcess::Running)
            return fail(QStringLiteral("postgres stopped at start-up:\n") + logs());
        // Early attempts usually fail and leave a connection error in error, even when a later one
        // succeeds. errorString() therefore has a meaning after a false result, not after a true
        // one.
        if (adminStatement(QStringLiteral("postgres"), QStringLiteral("SELECT 1")))
            return true;
        QThread::msleep(50);
    }
    return fail(QStringLiteral("postgres did not answer within 30 s:\n") + logs());
}

void PrivatePostgres::stop()
{
    if (!server)
        return;
    if (server->state() == QProcess::Running) {
        // A fast shutdown: open sessions are ended, the data kept.
        ::kill(pid_t(server->processId()), SIGINT);
        // A server that has not ended after 20 seconds is killed outright, and the second wait
        // collects it before the object goes.
        if (!server->waitForFinished(20000)) {
            server->kill();
            server->waitForFinished(5000);
        }
    }
    server.reset();
}

bool PrivatePostgres::adminStatement(const QString &database, const QString &sql)
{
    const QString name = QStringLiteral("private-postgres-admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(socketFolder());
        db.setPort(port());
        db.setUserName(user());
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(sql);
            if (!ok)
                error = query.lastError().text();
        } else {
            error = db.lastError().text();
        }
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed. The inner
    // block has destroyed both by now, which also frees the fixed name for the next call.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool PrivatePostgres::createDatabase(const QString &name)
{
    // Sent through the postgres database, because a connection needs an existing one. The quotes
    // keep capitals in the name.
    return adminStatement(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
}

bool PrivatePostgres::emptyDatabase(const QString &name)
{
    // Dropping the schema takes its tables along without listing them. The raised message level
    // silences the notices that CASCADE produces.
    return adminStatement(name, QStringLiteral("SET client_min_messages = warning; DROP SCHEMA public CASCADE; CREATE SCHEMA public"));
}

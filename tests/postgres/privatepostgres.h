#ifndef PRIVATEPOSTGRES_H
#define PRIVATEPOSTGRES_H

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// A PostgreSQL server of the test's own, from the Debian package: its data,
// socket and log live in one temporary folder, it listens on a Unix socket
// there and on no network port, and runs as an unprivileged user (nobody,
// when the test runs as root). The server dies with the test process, even
// when the test crashes. Stopping keeps the data, so a test can start the
// same server again.
class PrivatePostgres
{
public:
    PrivatePostgres();
    ~PrivatePostgres();

    PrivatePostgres(const PrivatePostgres &) = delete;
    PrivatePostgres &operator=(const PrivatePostgres &) = delete;

    // False with the reason in errorString(); installed() tells a missing
    // package from a server that failed.
    static bool installed();
    bool start();
    void stop();
    bool isRunning() const;

    // libpq takes a folder as the host of a Unix socket.
    QString socketFolder() const;
    int port() const { return 5432; }
    QString user() const { return QStringLiteral("tesvalun"); }

    // An empty database owned by user().
    bool createDatabase(const QString &name);
    // Drops everything in the database, for the next test.
    bool emptyDatabase(const QString &name);

    QString errorString() const { return error; }
    QString logs() const;

private:
    QString path(const QString &relative) const;
    bool fail(const QString &why);
    bool adminStatement(const QString &database, const QString &sql);

    QTemporaryDir root;
    std::unique_ptr<QProcess> server;
    bool initialised = false;
    QString error;
};

#endif // PRIVATEPOSTGRES_H

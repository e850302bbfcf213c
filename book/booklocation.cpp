/*
 * Decides which order book a folder or a command line argument means, and stores that choice. The
 * readers start from a default location, a SQLite file, and turn it into a PostgreSQL one when a
 * settings file is found, so a folder without settings is a valid answer and not an error. Writing
 * is the reverse: a server is saved as JSON, and SQLite is saved as the absence of the file.
 * Probing opens a short connection of its own, apart from the order book's, and reports what it
 * finds there.
 */
#include "book/booklocation.h"

#include "book/orderbook.h"
#include "core/jsonfile.h"
#include "core/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <tuple>

QString BookLocation::describe() const
{
    if (engine == Engine::Sqlite)
        return sqlitePath;
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

// Compares the fields of both engines, so two SQLite locations with the same path still differ if
// a host or user was left in one of them.
bool BookLocation::operator==(const BookLocation &o) const
{
    return std::tie(engine, sqlitePath, host, port, database, user)
        == std::tie(o.engine, o.sqlitePath, o.host, o.port, o.database, o.user);
}

QString bookSettingsPath(const QString &folder)
{
    return folder + QStringLiteral("/pedidos.cnf");
}

bool readBookLocation(const QString &folder, BookLocation *location, QString *error)
{
    *location = BookLocation();
    // Set before the settings are looked for, as this is the answer when there are none;
    // readBookSettings clears it again.
    location->sqlitePath = orderBookPath(folder);
    const QString path = bookSettingsPath(folder);
    if (!QFileInfo::exists(path))
        return true;
    return readBookSettings(path, location, error);
}

bool bookLocationFromArgument(const QString &argument, BookLocation *location, QString *error)
{
    // A folder is tested first, so one whose name ends in .cnf is still read as a folder. A path
    // that is neither is accepted without looking whether it exists.
    const QFileInfo info(argument);
    if (info.isDir())
        return readBookLocation(argument, location, error);
    *location = BookLocation();
    if (argument.endsWith(QLatin1String(".cnf")))
        return readBookSettings(argument, location, error);
    location->sqlitePath = argument;
    return true;
}

bool readBookSettings(const QString &path, BookLocation *location, QString *error)
{
    QByteArray bytes;
    const FileReadStatus status = readRegularFile(path, MaxJsonFileBytes, &bytes);
    if (status != FileReadStatus::Ok) {
        *error = path + QStringLiteral(": ") + fileReadProblem(status);
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.replace('\r', QByteArray()), &parse);
    if (!document.isObject()) {
        *error = path + QStringLiteral(": not a JSON object");
        return false;
    }
    const QJsonObject o = document.object();
    // Filled in while reading, so after a false return the location may be half set and must not
    // be used.
    location->engine = BookLocation::Engine::Postgres;
    location->sqlitePath.clear();
    location->host = o.value(QLatin1String("Host")).toString().trimmed();
    location->user = o.value(QLatin1String("User")).toString().trimmed();
    const QString database = o.value(QLatin1String("Database")).toString().trimmed();
    // A missing or blank name keeps the value the location came with, which is pedidos by default.
    if (!database.isEmpty())
        location->database = database;
    if (o.contains(QLatin1String("Port"))) {
        location->port = jsonIntOrZero(o.value(QLatin1String("Port")));
        // A port that is absent keeps the default 5432. One that is present but reads as 0 is
        // refused here, as is 65536.
        if (location->port < 1 || location->port > 65535) {
            *error = path + QStringLiteral(": Port: not a port number");
            return false;
        }
    }
    if (location->host.isEmpty()) {
        *error = path + QStringLiteral(": Host: missing");
        return false;
    }
    return true;
}

bool writeBookLocation(const QString &folder, const BookLocation &location, QString *error)
{
    const QString path = bookSettingsPath(folder);
    // The SQLite path is not stored: without settings the folder reads back as its own
    // pedidos.sqlite, whatever path the location held.
    if (location.engine == BookLocation::Engine::Sqlite) {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            *error = path + QStringLiteral(": cannot be removed");
            return false;
        }
        return true;
    }
    QJsonObject o;
    o.insert(QStringLiteral("Host"), location.host);
    o.insert(QStringLiteral("Port"), location.port);
    o.insert(QStringLiteral("Database"), location.database);
    o.insert(QStringLiteral("User"), location.user);
    QString why;
    if (!writeJsonFile(path, o, &why)) {
        *error = path + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

BookProbe probeBook(const BookLocation &location)
{
    BookProbe probe;
    if (location.engine == BookLocation::Engine::Sqlite && !QFileInfo::exists(location.sqlitePath)) {
        // Opening would create it.
        probe.reached = true;
        return probe;
    }
    // A fixed connection name, so two probes must not overlap: adding a connection under a name in
    // use replaces the first.
    const QString name = QStringLiteral("book-probe");
    {
        const bool postgres = location.engine == BookLocation::Engine::Postgres;
        QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
        if (postgres) {
            db.setHostName(location.host);
            db.setPort(location.port);
            db.setDatabaseName(location.database);
            db.setUserName(location.user);
            db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        } else {
            db.setDatabaseName(location.sqlitePath);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        }
        if (!db.open()) {
            probe.why = db.lastError().text();
        } else {
            probe.reached = true;
            // Without the table, the row or a number in it, schema stays 0, while reached is
            // already true.
            if (db.tables().contains(QStringLiteral("book_meta"))) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT value FROM book_meta WHERE name = 'schema'")) && q.next())
                    probe.schema = q.value(0).toString().toInt();
            }
        }
        // The block ends the query and the database handle before removeDatabase, which Qt wants
        // called when nothing uses the connection any more.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return probe;
}

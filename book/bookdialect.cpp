#include "book/bookdialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool run(QSqlDatabase &db, const char *sql, QString *error)
{
    QSqlQuery query(db);
    if (query.exec(QString::fromLatin1(sql)))
        return true;
    *error = query.lastError().text();
    return false;
}

bool sqliteConnection(QSqlDatabase &db, QString *error)
{
    // A writer waits for another program's transaction instead of failing.
    return run(db, "PRAGMA busy_timeout = 10000", error) && run(db, "PRAGMA foreign_keys = ON", error);
}

bool sqliteDatabase(QSqlDatabase &db, QString *error)
{
    // WAL lets the printer's program read while the counter's writes; FULL
    // makes a committed change survive a power cut, not only a crash.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next()) {
        *error = query.lastError().text();
        return false;
    }
    if (query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("the journal cannot be put in WAL mode (%1)").arg(query.value(0).toString());
        return false;
    }
    return run(db, "PRAGMA synchronous = FULL", error);
}

bool postgresConnection(QSqlDatabase &db, QString *error)
{
    // As SQLite's busy timeout: a writer waits for another's transaction,
    // but not for ever on a program that hangs with a lock.
    return run(db, "SET lock_timeout = '10s'", error) && run(db, "SET client_min_messages = warning", error);
}

bool postgresDatabase(QSqlDatabase &, QString *)
{
    return true;
}

} // namespace

const BookDialect &sqliteDialect()
{
    static const BookDialect dialect{
        QStringLiteral("QSQLITE"),
        QStringLiteral("INTEGER PRIMARY KEY"),
        QStringLiteral("REAL"),
        QStringLiteral("INTEGER"),
        QStringLiteral("BEGIN IMMEDIATE"),
        QStringLiteral("BEGIN"),
        QStringLiteral("SELECT count(*) FROM sqlite_master"),
        QString(),
        QString(),
        QString(),
        false,
        sqliteConnection,
        sqliteDatabase,
    };
    return dialect;
}

const BookDialect &postgresDialect()
{
    // Writers queue on one advisory lock, as on SQLite's write lock: a
    // migration is read and made by one program at a time, and the change
    // count rises in commit order. Readers see one snapshot.
    static const BookDialect dialect{
        QStringLiteral("QPSQL"),
        QStringLiteral("BIGSERIAL PRIMARY KEY"),
        QStringLiteral("DOUBLE PRECISION"),
        QStringLiteral("BIGINT"),
        QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(7521803)"),
        QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"),
        QStringLiteral("SELECT 1"),
        QStringLiteral("NOTIFY tesvalun_book"),
        QStringLiteral("tesvalun_book"),
        QStringLiteral("SELECT setval(pg_get_serial_sequence('orders', 'id'), coalesce(max(id), 0) + 1, false) "
                       "FROM orders; SELECT setval(pg_get_serial_sequence('ribbons', 'id'), "
                       "coalesce(max(id), 0) + 1, false) FROM ribbons"),
        true,
        postgresConnection,
        postgresDatabase,
    };
    return dialect;
}

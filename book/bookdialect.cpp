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
        sqliteConnection,
        sqliteDatabase,
    };
    return dialect;
}

#ifndef BOOKDIALECT_H
#define BOOKDIALECT_H

#include <QString>

class QSqlDatabase;

// Everything in which the book's database engines differ, in one place: the
// Qt SQL driver, the set-up of a connection, how a writing transaction
// starts, and the column types the schema is written with. Statements
// elsewhere are plain SQL both engines take (INSERT ... RETURNING,
// ON CONFLICT ... DO UPDATE, conditional UPDATEs for claims). Other
// programs' changes are noticed by polling the change count, which works on
// every engine, and sooner where the engine sends notices.
struct BookDialect
{
    QString driver;
    QString idColumn;   // an auto-numbered primary key
    QString realType;
    QString bigintType;
    // Takes the write lock at once, so that two writers queue instead of
    // failing when one upgrades a read lock.
    QString beginWrite;
    // Reads of several statements see one state of the book.
    QString beginRead;
    // A read any database of the engine answers: fails on a file that is
    // none.
    QString probe;
    // Run inside every writing transaction; the notice goes out at commit.
    // Empty where the engine has none.
    QString notifyChange;
    QString changeChannel;
    // After rows were written with their own ids: the next new id follows
    // them.
    QString afterExplicitIds;
    // A lost connection is worth opening again (a server, not a file).
    bool networked;

    // Session settings after the connection is open, before the schema is
    // read; false with the database's message.
    bool (*setUpConnection)(QSqlDatabase &db, QString *error);
    // Settings that change the database itself, once the schema is known to
    // be one this program may write.
    bool (*setUpDatabase)(QSqlDatabase &db, QString *error);
};

const BookDialect &sqliteDialect();
const BookDialect &postgresDialect();

#endif // BOOKDIALECT_H

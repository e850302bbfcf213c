#ifndef BOOKLOCATION_H
#define BOOKLOCATION_H

#include <QString>

// Which order book a working folder uses, from its pedidos.cnf: without the
// file, the SQLite file beside the projects; with one, a PostgreSQL database
// the shop's computers share. The password is never part of it: libpq reads
// it from the user's ~/.pgpass or PGPASSWORD, so no file of the program holds
// one.
struct BookLocation
{
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    QString sqlitePath;
    QString host; // a name, an address, or the folder of a Unix socket
    int port = 5432;
    QString database = QStringLiteral("pedidos");
    QString user;

    // For messages: the file, or user@host:port/database.
    QString describe() const;
    bool operator==(const BookLocation &other) const;
};

QString bookSettingsPath(const QString &folder);
// False with the reason when pedidos.cnf is there but unusable (not JSON, no
// host, a port out of range), so a typing error never silently opens a
// different, empty book.
bool readBookLocation(const QString &folder, BookLocation *location, QString *error);
// A settings file of that form at any path.
bool readBookSettings(const QString &path, BookLocation *location, QString *error);
// A book named on a command line: a working folder (its pedidos.cnf or
// pedidos.sqlite), a settings file (*.cnf), or else a SQLite file.
bool bookLocationFromArgument(const QString &argument, BookLocation *location, QString *error);
// A SQLite location removes pedidos.cnf.
bool writeBookLocation(const QString &folder, const BookLocation &location, QString *error);

// Whether the book can be reached, without creating or changing anything:
// the server answers, and what the database holds (no book yet, a book of
// schema N). False with the server's or the file's message.
struct BookProbe
{
    bool reached = false;
    int schema = 0; // 0: no book there yet
    QString why;
};
BookProbe probeBook(const BookLocation &location);

#endif // BOOKLOCATION_H

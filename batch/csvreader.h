#ifndef CSVREADER_H
#define CSVREADER_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One record of a CSV text and the physical line (from 1) it starts on.
struct CsvRecord
{
    int line = 0;
    QStringList cells;
};

// What was wrong, and where: the line, and the header's name for the cell's
// column when there is one.
struct CsvProblem
{
    int line = 0;
    QString key;
    QString why;
};

struct CsvTable
{
    QChar separator = QLatin1Char(',');
    CsvRecord header;
    QVector<CsvRecord> rows;
};

// Reads an RFC 4180 text: quoted fields with "" for a quote and with line
// breaks and separators inside, CRLF, LF or CR line ends, UTF-8 with or
// without a byte order mark. The separator, ',' or ';', is the first of them
// outside quotes on the header line. Blank lines at the end are ignored;
// every other record must have as many cells as the header. Returns false
// with the problems found when the text cannot serve as a table.
bool readCsv(const QByteArray &bytes, CsvTable *table, QVector<CsvProblem> *problems);

// Lines of the text (from 1) whose bytes are not well-formed UTF-8.
QVector<int> invalidUtf8Lines(const QByteArray &bytes);

#endif // CSVREADER_H

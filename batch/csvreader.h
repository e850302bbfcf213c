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
    QString encoding;             // the name of the encoding the text was read in
    bool encodingGuessed = false; // not valid UTF-8, so read as Windows-1252
    QVector<int> blankLines;      // rows of blank cells only, skipped
};

// The encoding of CSV bytes: the one named (any name Qt's codecs know),
// otherwise UTF-16 with its byte order mark, UTF-8 with or without one, and
// anything else Windows-1252, as spreadsheets on Spanish Windows save "CSV".
// The name used goes to *used; *guessed tells the last case. False, with
// the lines that are not UTF-8, when UTF-8 is named and the bytes are not.
bool decodeCsvText(const QByteArray &bytes, const QString &encoding, QString *text, QString *used, bool *guessed,
                   QVector<CsvProblem> *problems);
bool isKnownEncoding(const QString &name);

// Reads an RFC 4180 text (see decodeCsvText for its encoding): quoted fields
// with "" for a quote and with line breaks and separators inside, CRLF, LF
// or CR line ends. The separator, ',', ';' or a tab, is the one of them found
// most often outside quotes on the header line. Rows whose cells are all
// blank are skipped wherever they are (their lines, but for empty lines, go
// to blankLines); every other row must have as many cells as the header.
// Returns false with the problems found when the text cannot serve as a
// table.
bool readCsv(const QByteArray &bytes, CsvTable *table, QVector<CsvProblem> *problems,
             const QString &encoding = QString());

// Lines of the text (from 1) whose bytes are not well-formed UTF-8.
QVector<int> invalidUtf8Lines(const QByteArray &bytes);

#endif // CSVREADER_H

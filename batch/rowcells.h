#ifndef ROWCELLS_H
#define ROWCELLS_H

#include "batch/csvreader.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

struct Design;
struct DesignField;

// Columns of a shop's own sheet that are left out: by name (case ignored),
// or all those that name no project member.
struct ColumnChoice
{
    QStringList ignored;
    bool ignoreUnknown = false;
};

// The project members a CSV header names, one per column (null for a column
// left out); problems (on the header's line) for names that are no member
// and not left out, a member named twice, and a column without a name that
// holds data in one of the rows (a nameless empty column is left out).
bool headerFields(const CsvRecord &header, std::vector<const DesignField *> *fields, QVector<CsvProblem> *problems,
                  const QVector<CsvRecord> &rows = {}, const ColumnChoice &choice = {});

// The decimal sign of a file's measures: a comma in a semicolon-separated
// file or in one whose measure cells use it so (a comma before other than
// three digits), a point otherwise.
enum class DecimalSign { Point, Comma };
DecimalSign csvDecimalSign(const CsvTable &table, const std::vector<const DesignField *> &fields);

// A measure cell: a decimal number with a point or a comma, spaces around it
// allowed; false for anything else, exponents, infinities and NaN included.
bool parseMeasureCell(const QString &cell, double *value);
// The same in a file of that decimal sign: the other sign before exactly
// three digits ("1.200" among decimal commas) may be a thousands separator
// and is refused, *why giving both readings.
bool parseMeasureCell(const QString &cell, DecimalSign sign, double *value, QString *why);

// A whole number cell (spaces around it allowed) within [0, count).
bool parseIndexCell(const QString &cell, int count, int *value);

// A picture path as the window would open it from that folder: relative
// paths against the folder, absolute ones as they are; empty stays empty.
QString pictureInFolder(const QString &folder, const QString &path);

// Puts a row's cells into a design as read from the project: texts as they
// stand, an empty cell of any other kind keeps the project's value; picture
// paths relative to pictureFolder. Problems name the row's line and the key.
bool applyRow(const std::vector<const DesignField *> &fields, const CsvRecord &row, const QString &pictureFolder,
              Design *design, QVector<CsvProblem> *problems, DecimalSign sign = DecimalSign::Comma);

#endif // ROWCELLS_H

#ifndef ROWCELLS_H
#define ROWCELLS_H

#include "batch/csvreader.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

struct Design;
struct DesignField;

// The project members a CSV header names, one per column; problems (on the
// header's line) for names that are no member, or a member named twice.
bool headerFields(const CsvRecord &header, std::vector<const DesignField *> *fields, QVector<CsvProblem> *problems);

// A measure cell: a decimal number with a point or a comma, spaces around it
// allowed; false for anything else, exponents, infinities and NaN included.
bool parseMeasureCell(const QString &cell, double *value);

// A whole number cell (spaces around it allowed) within [0, count).
bool parseIndexCell(const QString &cell, int count, int *value);

// A picture path as the window would open it from that folder: relative
// paths against the folder, absolute ones as they are; empty stays empty.
QString pictureInFolder(const QString &folder, const QString &path);

// Puts a row's cells into a design as read from the project: texts as they
// stand, an empty cell of any other kind keeps the project's value; picture
// paths relative to pictureFolder. Problems name the row's line and the key.
bool applyRow(const std::vector<const DesignField *> &fields, const CsvRecord &row, const QString &pictureFolder,
              Design *design, QVector<CsvProblem> *problems);

#endif // ROWCELLS_H

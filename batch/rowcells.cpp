/*
 * Turns the cells of a CSV table into values of a Design. The header is resolved first into a list
 * of field pointers indexed by column, with null for a column to skip. That list then serves both
 * to settle one decimal sign for the whole table and to place the cells of each row, so it must
 * come from the same table's header. Parsers report failure by returning false, and the functions
 * that take a problem list append to it without clearing it.
 */
#include "batch/rowcells.h"

#include "core/design.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {

QString quoted(const QString &cell)
{
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

} // namespace

// Every column pushes exactly one entry, even a faulty one, so that an index into fields stays an
// index into a row's cells. After a false return the list is still full length, but a repeated
// column holds the same pointer twice.
bool headerFields(const CsvRecord &header, std::vector<const DesignField *> *fields, QVector<CsvProblem> *problems,
                  const QVector<CsvRecord> &rows, const ColumnChoice &choice)
{
    fields->clear();
    bool ok = true;
    // Holds the zero-based column where each field first appeared; messages add 1.
    QHash<const DesignField *, int> seen;
    for (int column = 0; column < header.cells.size(); ++column) {
        const QString key = header.cells.at(column).trimmed();
        const DesignField *field = findDesignField(key);
        // Being left out is tested before anything else, so a valid key can be dropped too. Such a
        // column never enters seen, and a second column with that key is then no repeat.
        const bool leftOut = !key.isEmpty() && choice.ignored.contains(key, Qt::CaseInsensitive);
        if (leftOut) {
            field = nullptr;
        } else if (key.isEmpty()) {
            // Spreadsheets add empty columns past the last one used.
            for (const CsvRecord &row : rows) {
                // value() yields an empty string for a row too short to reach this column, where
                // at() would be out of range. The first row with data is enough for one problem
                // per column.
                if (!row.cells.value(column).trimmed().isEmpty()) {
                    *problems << CsvProblem{header.line, QStringLiteral("\"\""),
                                            QStringLiteral("column %1 has no name but holds data (line %2)")
                                                .arg(column + 1).arg(row.line)};
                    ok = false;
                    break;
                }
            }
        } else if (!field && !choice.ignoreUnknown) {
            QString why = QStringLiteral("column %1 is not a project key").arg(column + 1);
            for (const DesignField &candidate : designFields()) {
                if (key.compare(QLatin1String(candidate.key), Qt::CaseInsensitive) == 0)
                    why += QStringLiteral(" (did you mean %1?)").arg(QLatin1String(candidate.key));
            }
            why += QStringLiteral("; --ignore-column %1 leaves it out").arg(key);
            *problems << CsvProblem{header.line, key, why};
            ok = false;
        } else if (field && seen.contains(field)) {
            *problems << CsvProblem{header.line, key,
                                    QStringLiteral("column %1 repeats column %2").arg(column + 1).arg(seen.value(field) + 1)};
            ok = false;
        } else if (field) {
            seen.insert(field, column);
        }
        fields->push_back(field);
    }
    return ok;
}

namespace {

// A number written as d,ddd or ddd.ddd: one sign before exactly three digits.
const QRegularExpression &threeAfterOneSign()
{
    // Matches "1,200" and "12.345", but not "1200,5", "1234,567" or ",500". The captured group is
    // the sign itself, which callers compare and locate.
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d{1,3}([.,])\\d{3}$"));
    return re;
}

} // namespace

DecimalSign csvDecimalSign(const CsvTable &table, const std::vector<const DesignField *> &fields)
{
    // A semicolon separator decides without a look at the cells.
    if (table.separator == QLatin1Char(';'))
        return DecimalSign::Comma;
    static const QRegularExpression comma(QStringLiteral("^[+-]?\\d*,\\d*$"));
    for (const CsvRecord &row : table.rows) {
        for (int column = 0; column < row.cells.size() && column < int(fields.size()); ++column) {
            const DesignField *field = fields[size_t(column)];
            if (!field || field->kind != DesignFieldKind::Measure)
                continue;
            const QString cell = row.cells.at(column).trimmed();
            // One clear cell such as "12,5" settles the whole table. "1,200" proves nothing, so a
            // table with only such cells falls through to Point, and parseMeasureCell then refuses
            // them as ambiguous.
            if (comma.match(cell).hasMatch() && !threeAfterOneSign().match(cell).hasMatch())
                return DecimalSign::Comma;
        }
    }
    return DecimalSign::Point;
}

bool parseMeasureCell(const QString &cell, DecimalSign sign, double *value, QString *why)
{
    const QString text = cell.trimmed();
    const QRegularExpressionMatch m = threeAfterOneSign().match(text);
    const QChar decimal = sign == DecimalSign::Comma ? QLatin1Char(',') : QLatin1Char('.');
    // With Point, "1,200" stops here and is offered as 1200 or 1.2. With Comma the same text
    // passes and is read as 1.2.
    if (m.hasMatch() && m.captured(1).at(0) != decimal) {
        QString grouped = text;
        grouped.remove(m.capturedStart(1), 1);
        QString decimalReading = text;
        decimalReading[m.capturedStart(1)] = decimal;
        // Trailing zeros go first, then a sign left bare: "1.000" under Comma becomes "1,000",
        // "1," and then "1". The sign stops the loop, so "100,000" keeps its whole part 100.
        while (decimalReading.endsWith(QLatin1Char('0')))
            decimalReading.chop(1);
        if (decimalReading.endsWith(decimal))
            decimalReading.chop(1);
        *why = QStringLiteral("\"%1\" is ambiguous: %2 or %3; write the one meant without a thousands separator")
                   .arg(cell, grouped, decimalReading);
        return false;
    }
    if (!parseMeasureCell(cell, value)) {
        *why = QLatin1Char('"') + cell + QStringLiteral("\" is not a number");
        return false;
    }
    return true;
}

bool parseMeasureCell(const QString &cell, double *value)
{
    // At least one digit is needed on either side of the sign: "5." and ",5" pass, while "." and
    // "1,234.5" fail.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    QString text = cell.trimmed();
    if (!number.match(text).hasMatch())
        return false;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    // A very long run of digits fits the pattern yet overflows a double.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool parseIndexCell(const QString &cell, int count, int *value)
{
    // Nine digits at most keep toInt within range, and the absence of a sign rules out negatives,
    // so only the upper bound is left to check.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString text = cell.trimmed();
    if (!digits.match(text).hasMatch())
        return false;
    const int v = text.toInt();
    if (v >= count)
        return false;
    *value = v;
    return true;
}

QString pictureInFolder(const QString &folder, const QString &path)
{
    // Without this, an empty path would resolve to the folder itself.
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

// A bad cell is reported and its field keeps its value, but the remaining cells are still applied.
// One pass thus collects all the row's problems, and a false return leaves the design partly
// changed.
bool applyRow(const std::vector<const DesignField *> &fields, const CsvRecord &row, const QString &pictureFolder,
              Design *design, QVector<CsvProblem> *problems, DecimalSign sign)
{
    bool ok = true;
    const auto fail = [&](const DesignField *field, const QString &why) {
        *problems << CsvProblem{row.line, QLatin1String(field->key), why};
        ok = false;
    };
    // Cells beyond the header are ignored, and fields beyond a short row keep their values, texts
    // included.
    const int n = std::min<int>(int(fields.size()), row.cells.size());
    for (int column = 0; column < n; ++column) {
        const DesignField *field = fields[size_t(column)];
        if (!field)
            continue;
        const QString &cell = row.cells.at(column);
        // Texts are handled before the blank test because an empty text cell is a value: it clears
        // the field.
        if (field->kind == DesignFieldKind::Text) {
            field->string(*design) = cell;
            continue;
        }
        if (cell.trimmed().isEmpty())
            continue;
        switch (field->kind) {
        case DesignFieldKind::Measure: {
            double value;
            QString why;
            if (parseMeasureCell(cell, sign, &value, &why))
                field->measure(*design) = value;
            else
                fail(field, why);
            break;
        }
        case DesignFieldKind::Choice: {
            int value;
            // The count is exclusive: with 4 choices, 0 to 3 pass and 4 is refused.
            const int count = choiceCount(field->key);
            if (parseIndexCell(cell, count, &value))
                field->number(*design) = value;
            else
                fail(field, quoted(cell) + QStringLiteral(" is not a choice from 0 to %1").arg(count - 1));
            break;
        }
        case DesignFieldKind::Switch: {
            int value;
            if (parseIndexCell(cell, 3, &value))
                field->number(*design) = value;
            else
                fail(field, quoted(cell) + QStringLiteral(" is not 0, 1 or 2"));
            break;
        }
        case DesignFieldKind::Font:
            field->string(*design) = cell;
            break;
        case DesignFieldKind::Picture:
            field->string(*design) = pictureInFolder(pictureFolder, cell);
            break;
        case DesignFieldKind::Text:
            break;
        }
    }
    return ok;
}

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

bool headerFields(const CsvRecord &header, std::vector<const DesignField *> *fields, QVector<CsvProblem> *problems)
{
    fields->clear();
    bool ok = true;
    QHash<const DesignField *, int> seen;
    for (int column = 0; column < header.cells.size(); ++column) {
        const QString key = header.cells.at(column).trimmed();
        const DesignField *field = findDesignField(key);
        if (!field) {
            QString why = QStringLiteral("column %1 is not a project key").arg(column + 1);
            for (const DesignField &candidate : designFields()) {
                if (key.compare(QLatin1String(candidate.key), Qt::CaseInsensitive) == 0)
                    why += QStringLiteral(" (did you mean %1?)").arg(QLatin1String(candidate.key));
            }
            *problems << CsvProblem{header.line, key.isEmpty() ? QStringLiteral("\"\"") : key, why};
            ok = false;
        } else if (seen.contains(field)) {
            *problems << CsvProblem{header.line, key,
                                    QStringLiteral("column %1 repeats column %2").arg(column + 1).arg(seen.value(field) + 1)};
            ok = false;
        } else {
            seen.insert(field, column);
        }
        fields->push_back(field);
    }
    return ok;
}

bool parseMeasureCell(const QString &cell, double *value)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    QString text = cell.trimmed();
    if (!number.match(text).hasMatch())
        return false;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool parseIndexCell(const QString &cell, int count, int *value)
{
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
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

bool applyRow(const std::vector<const DesignField *> &fields, const CsvRecord &row, const QString &pictureFolder,
              Design *design, QVector<CsvProblem> *problems)
{
    bool ok = true;
    const auto fail = [&](const DesignField *field, const QString &why) {
        *problems << CsvProblem{row.line, QLatin1String(field->key), why};
        ok = false;
    };
    const int n = std::min<int>(int(fields.size()), row.cells.size());
    for (int column = 0; column < n; ++column) {
        const DesignField *field = fields[size_t(column)];
        if (!field)
            continue;
        const QString &cell = row.cells.at(column);
        if (field->kind == DesignFieldKind::Text) {
            field->string(*design) = cell;
            continue;
        }
        if (cell.trimmed().isEmpty())
            continue;
        switch (field->kind) {
        case DesignFieldKind::Measure: {
            double value;
            if (parseMeasureCell(cell, &value))
                field->measure(*design) = value;
            else
                fail(field, quoted(cell) + QStringLiteral(" is not a number"));
            break;
        }
        case DesignFieldKind::Choice: {
            int value;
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

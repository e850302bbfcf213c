/*
 * Turns order ribbons into sources for the batch planner, and orders into and out of CSV and JSON.
 * ribbonCells lists a ribbon's values as keyed cells; orderRibbonSource lays them over the project
 * file and exportRibbonsCsv writes them as rows. importOrdersCsv goes the other way, splitting a
 * spreadsheet's columns between order and design and checking the design cells by the same batch
 * rules. The backup pair shares its JSON keys, so a field added to one must be added to the other.
 */
#include "book/orderdesign.h"

#include "batch/csvreader.h"
#include "batch/rowcells.h"
#include "core/design.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Twelve significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". The decimal mark is
// a point whatever the system's language.
QString measureCell(double value)
{
    return QString::number(value, 'g', 12);
}

// The ribbon's own values as cells of the batch command's CSV, in order.
std::vector<std::pair<QString, QString>> ribbonCells(const OrderRibbon &r)
{
    // The free cells go first and the named fields after them, so where the last cell of a key
    // wins, as in exportRibbonsCsv, the named field is preferred.
    std::vector<std::pair<QString, QString>> cells;
    for (auto it = r.cells.begin(); it != r.cells.end(); ++it)
        cells.emplace_back(it.key(), it.value().toString());
    // Both texts go in even when empty. The sizes and pictures below are left out when unset,
    // which leaves the project's own in place.
    cells.emplace_back(QStringLiteral("Texto1"), r.text1);
    cells.emplace_back(QStringLiteral("Texto2"), r.text2);
    if (r.lengthCm)
        cells.emplace_back(QStringLiteral("CLargo"), measureCell(*r.lengthCm));
    if (r.heightCm)
        cells.emplace_back(QStringLiteral("CAlto"), measureCell(*r.heightCm));
    if (!r.picture1.isEmpty())
        cells.emplace_back(QStringLiteral("IImagen1"), r.picture1);
    if (!r.picture2.isEmpty())
        cells.emplace_back(QStringLiteral("IImagen2"), r.picture2);
    return cells;
}

// Decomposing splits an accented letter into its base letter and a combining mark, and the mark is
// then dropped: " Teléfono " becomes "telefono".
QString folded(const QString &text)
{
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    return out.trimmed();
}

// Tries a date with a time, then a date alone, then a time alone; the first format that fits the
// whole cell wins. With day 2024-03-05, "6/3/2024 9:30" gives 6 March at 09:30, "6/3/2024" gives 6
// March at 00:00 and "14:30" gives 5 March at 14:30.
QDateTime parseDue(const QString &cell, const QDate &day, bool *ok)
{
    const QString s = cell.trimmed();
    for (const char *format : {"yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm", "yyyy-MM-dd HH:mm:ss", "d/M/yyyy H:mm",
                               "d/M/yy H:mm", "d-M-yyyy H:mm"}) {
        const QDateTime at = QDateTime::fromString(s, QLatin1String(format));
        if (at.isValid()) {
            *ok = true;
            return at;
        }
    }
    for (const char *format : {"yyyy-MM-dd", "d/M/yyyy", "d/M/yy", "d-M-yyyy"}) {
        const QDate date = QDate::fromString(s, QLatin1String(format));
        if (date.isValid()) {
            *ok = true;
            return QDateTime(date, QTime(0, 0));
        }
    }
    for (const char *format : {"H:mm", "H.mm", "H:mm:ss"}) {
        const QTime time = QTime::fromString(s, QLatin1String(format));
        if (time.isValid()) {
            *ok = true;
            return QDateTime(day, time);
        }
    }
    *ok = s.isEmpty();
    // Empty and unreadable cells both give the start of `day`; only ok tells them apart, true for
    // the empty one.
    return QDateTime(day, QTime(0, 0));
}

// Quotes a cell only when it holds the separator, a quote or a line break, and doubles the quotes
// inside: 5" wide becomes "5"" wide".
QByteArray csvField(const QString &cell)
{
    QString s = cell;
    if (s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
        || s.contains(QLatin1Char('\r')))
        s = QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return s.toUtf8();
}

} // namespace

// Makes a one-row CSV table of the ribbon, so that a ribbon from the book obeys the same rules as
// a row of a batch file. Problems are appended to the caller's list.
bool orderRibbonSource(const OrderRibbon &ribbon, const WorkingFolder &folder, RibbonSource *source,
                       std::vector<BatchProblem> *problems)
{
    BatchProblem problem;
    const QString project = QFileInfo(ribbon.project).isAbsolute() ? ribbon.project
                                                                    : folder.path + QLatin1Char('/') + ribbon.project;
    if (!readProject(project, folder.path, source, &problem)) {
        problems->push_back(problem);
        return false;
    }
    CsvRecord header;
    CsvRecord row;
    for (const auto &cell : ribbonCells(ribbon)) {
        header.cells << cell.first;
        row.cells << cell.second;
    }
    std::vector<const DesignField *> fields;
    QVector<CsvProblem> found;
    // applyRow needs the fields that headerFields fills in, so the && keeps it from running after
    // a refused header.
    const bool ok = headerFields(header, &fields, &found) && applyRow(fields, row, folder.path, &source->design, &found);
    // Whatever was found is handed on, even if the row was accepted. A ribbon has no line in a
    // file, hence the 0.
    for (const CsvProblem &p : found)
        problems->push_back({ribbon.project, 0, p.key, p.why});
    return ok;
}

OrderColumn orderColumn(const QString &header)
{
    // The names are stored already folded because they are compared with the folded header; an
    // entry with a capital or an accent would not match.
    static const std::pair<const char *, OrderColumn> names[] = {
        {"cliente", OrderColumn::Customer},   {"customer", OrderColumn::Customer}, {"telefono", OrderColumn::Phone},
        {"phone", OrderColumn::Phone},        {"entrega", OrderColumn::Due},       {"due", OrderColumn::Due},
        {"lugar", OrderColumn::Place},        {"place", OrderColumn::Place},       {"direccion", OrderColumn::Address},
        {"address", OrderColumn::Address},    {"nota", OrderColumn::Note},         {"note", OrderColumn::Note},
        {"proyecto", OrderColumn::Project},   {"project", OrderColumn::Project},
    };
    const QString name = folded(header);
    for (const auto &n : names)
        if (name == QLatin1String(n.first))
            return n.second;
    return OrderColumn::None;
}

// The header is split and checked first, and a failure there or a table without rows returns
// false. After that bad cells only add problems and the result is true, so the caller must look at
// problems as well. orders is emptied at the start, problems is not.
bool importOrdersCsv(const QString &csvPath, const QByteArray &bytes, const QDate &day, std::vector<Order> *orders,
                     std::vector<BatchProblem> *problems)
{
    orders->clear();
    CsvTable table;
    QVector<CsvProblem> found;
    // Empties found after copying it, so that a later call does not report the same problem twice.
    const auto report = [&]() {
        for (const CsvProblem &p : qAsConst(found))
            problems->push_back({csvPath, p.line, p.key, p.why});
        found.clear();
    };
    if (!readCsv(bytes, &table, &found)) {
        report();
        return false;
    }
    // The order's columns come out; the rest must be the project's keys.
    std::vector<OrderColumn> columns;
    CsvRecord designHeader;
    designHeader.line = table.header.line;
    std::vector<int> designColumns;
    for (int c = 0; c < table.header.cells.size(); ++c) {
        const OrderColumn column = orderColumn(table.header.cells.at(c));
        columns.push_back(column);
        if (column == OrderColumn::None) {
            designHeader.cells << table.header.cells.at(c).trimmed();
            // Maps a position in designHeader back to the spreadsheet: for
            // "Cliente;Texto1;Entrega;CLargo" it holds {1, 3}, so the second design field is read
            // from column 3.
            designColumns.push_back(c);
        }
    }
    std::vector<const DesignField *> fields;
    if (!headerFields(designHeader, &fields, &found)) {
        report();
        return false;
    }
    if (table.rows.isEmpty()) {
        problems->push_back({csvPath, table.header.line, QString(), QStringLiteral("no rows under the header")});
        return false;
    }

    // applyRow gets the spreadsheet's own folder here, where orderRibbonSource gives it the
    // working folder.
    const QString pictureFolder = QFileInfo(csvPath).absolutePath();
    for (const CsvRecord &row : qAsConst(table.rows)) {
        Order order;
        OrderRibbon ribbon;
        QStringList rowProblems;
        // A short row leaves the missing order columns at their defaults; cells beyond the header
        // are ignored.
        for (int c = 0; c < row.cells.size() && c < int(columns.size()); ++c) {
            const QString &cell = row.cells.at(c);
            switch (columns[size_t(c)]) {
            case OrderColumn::Customer: order.customer = cell.trimmed(); break;
            case OrderColumn::Phone: order.phone = cell.trimmed(); break;
            case OrderColumn::Place: order.place = cell.trimmed(); break;
            case OrderColumn::Address: order.address = cell.trimmed(); break;
            case OrderColumn::Note: order.note = cell; break;
            case OrderColumn::Project:
                if (!cell.trimmed().isEmpty())
                    ribbon.project = cell.trimmed();
                break;
            case OrderColumn::Due: {
                bool ok = false;
                order.due = parseDue(cell, day, &ok);
                if (!ok)
                    rowProblems << BatchProblem{csvPath, row.line, table.header.cells.at(c).trimmed(),
                                                QStringLiteral("\"%1\" is not a date and time").arg(cell)}
                                       .text();
                break;
            }
            case OrderColumn::None: break;
            }
        }
        // Happens when there is no due column or the row ends before it, since parseDue was then
        // not called.
        if (!order.due.isValid())
            order.due = QDateTime(day, QTime(0, 0));
        // Each project cell on its own, so that a bad one leaves out only
        // itself.
        for (size_t k = 0; k < fields.size(); ++k) {
            const int c = designColumns[k];
            const DesignField *field = fields[k];
            const QString cell = c < row.cells.size() ? row.cells.at(c) : QString();
            const QString key = QLatin1String(field->key);
            // A fresh Design takes the one value; sizes and picture paths are then read from it as
            // applyRow understood them.
            Design scratch;
            CsvRecord one;
            one.line = row.line;
            one.cells << cell;
            QVector<CsvProblem> cellProblems;
            if (!applyRow({field}, one, pictureFolder, &scratch, &cellProblems)) {
                for (const CsvProblem &p : qAsConst(cellProblems))
                    rowProblems << BatchProblem{csvPath, p.line, p.key, p.why}.text();
                continue;
            }
            // The texts come before the test for an empty cell, because an empty text is a value
            // of its own, while an empty cell of another key means that the project's value stays.
            if (key == QLatin1String("Texto1"))
                ribbon.text1 = cell;
            else if (key == QLatin1String("Texto2"))
                ribbon.text2 = cell;
            else if (cell.trimmed().isEmpty())
                continue;
            else if (key == QLatin1String("CLargo"))
                ribbon.lengthCm = scratch.lengthCm;
            else if (key == QLatin1String("CAlto"))
                ribbon.heightCm = scratch.heightCm;
            else if (key == QLatin1String("IImagen1"))
                ribbon.picture1 = scratch.picture1.path;
            else if (key == QLatin1String("IImagen2"))
                ribbon.picture2 = scratch.picture2.path;
            else
                ribbon.cells.insert(key, cell);
        }
        ribbon.importProblem = rowProblems.join(QLatin1Char('\n'));
        for (const QString &p : qAsConst(rowProblems)) {
            // Searching from beyond the path's length keeps a ": " inside a leading path from
            // being taken for the separator. Without a separator the whole text is kept.
            const int at = p.indexOf(QStringLiteral(": "), csvPath.size() + 1);
            problems->push_back({csvPath, row.line, QString(), at < 0 ? p : p.mid(at + 2)});
        }

        // Taken afresh for each row, because the push_back below can move the orders and leave an
        // older pointer dangling.
        Order *last = orders->empty() ? nullptr : &orders->back();
        // Only the order just before is compared, so rows for Ana, Ana, Luis and Ana, otherwise
        // alike, give three orders with 2, 1 and 1 ribbons. Rows without a customer each start
        // their own order.
        if (last && !order.customer.isEmpty()
            && std::tie(last->customer, last->phone, last->due, last->place, last->address)
                   == std::tie(order.customer, order.phone, order.due, order.place, order.address)) {
            last->ribbons.push_back(ribbon);
        } else {
            order.ribbons.push_back(ribbon);
            orders->push_back(order);
        }
    }
    return true;
}

// Takes two passes, because the header must list all the keys before the first row is written. The
// six fixed keys come first, the others in the order they are first met.
QByteArray exportRibbonsCsv(const std::vector<Order> &orders)
{
    QStringList keys{QStringLiteral("Texto1"), QStringLiteral("Texto2"), QStringLiteral("CLargo"),
                     QStringLiteral("CAlto"), QStringLiteral("IImagen1"), QStringLiteral("IImagen2")};
    for (const Order &o : orders)
        for (const OrderRibbon &r : o.ribbons)
            for (auto it = r.cells.begin(); it != r.cells.end(); ++it)
                if (!keys.contains(it.key()))
                    keys << it.key();
    QByteArray out;
    for (int k = 0; k < keys.size(); ++k)
        out += (k ? ";" : "") + csvField(keys.at(k));
    out += "\r\n";
    for (const Order &o : orders) {
        for (const OrderRibbon &r : o.ribbons) {
            // A cancelled ribbon gives no row, though a key found only in it still has its column.
            if (r.status == RibbonStatus::Cancelled)
                continue;
            for (int k = 0; k < keys.size(); ++k) {
                // Stays empty when the ribbon has no such key. The search below runs to the end,
                // so the last match wins.
                QString cell;
                for (const auto &c : ribbonCells(r))
                    if (c.first == keys.at(k))
                        cell = c.second;
                out += (k ? ";" : "") + csvField(cell);
            }
            out += "\r\n";
        }
    }
    return out;
}

namespace {

// An unset size becomes JSON null, which keeps it apart from a size of 0; measureFrom reads
// anything but a number as unset.
QJsonValue optionalMeasure(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<double> measureFrom(const QJsonValue &value)
{
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

} // namespace

// Ids and revisions are not written, so orders read back have id 0 and saveOrder would insert them
// as new.
QByteArray ordersBackup(const std::vector<Order> &orders)
{
    QJsonArray list;
    for (const Order &o : orders) {
        QJsonArray ribbons;
        for (const OrderRibbon &r : o.ribbons) {
            // The status is stored by its number, so renumbering RibbonStatus would change the
            // meaning of existing backups. An invalid statusAt is written as an empty string and
            // reads back as invalid.
            ribbons.append(QJsonObject{
                {QStringLiteral("project"), r.project},
                {QStringLiteral("text1"), r.text1},
                {QStringLiteral("text2"), r.text2},
                {QStringLiteral("lengthCm"), optionalMeasure(r.lengthCm)},
                {QStringLiteral("heightCm"), optionalMeasure(r.heightCm)},
                {QStringLiteral("picture1"), r.picture1},
                {QStringLiteral("picture2"), r.picture2},
                {QStringLiteral("cells"), r.cells},
                {QStringLiteral("importProblem"), r.importProblem},
                {QStringLiteral("status"), int(r.status)},
                {QStringLiteral("statusAt"), r.statusAt.toUTC().toString(Qt::ISODate)},
                {QStringLiteral("printer"), r.printer},
                {QStringLiteral("jobId"), r.jobId},
                {QStringLiteral("failure"), r.failure},
            });
        }
        // due is written without a time zone, so an order for 17:00 stays at 17:00 on a computer
        // in another zone.
        list.append(QJsonObject{
            {QStringLiteral("customer"), o.customer},
            {QStringLiteral("phone"), o.phone},
            {QStringLiteral("due"), o.due.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
            {QStringLiteral("place"), o.place},
            {QStringLiteral("address"), o.address},
            {QStringLiteral("note"), o.note},
            {QStringLiteral("ribbons"), ribbons},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("orders"), list}}).toJson(QJsonDocument::Indented);
}

// Input that is not JSON or has no "orders" array is refused before orders is touched. A later
// failure leaves the orders read so far in the vector, so use it only when the result is true.
bool ordersFromBackup(const QByteArray &bytes, std::vector<Order> *orders)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.object().value(QStringLiteral("orders")).isArray())
        return false;
    orders->clear();
    for (const QJsonValue &value : document.object().value(QStringLiteral("orders")).toArray()) {
        const QJsonObject o = value.toObject();
        Order order;
        order.customer = o.value(QStringLiteral("customer")).toString();
        order.phone = o.value(QStringLiteral("phone")).toString();
        order.due = QDateTime::fromString(o.value(QStringLiteral("due")).toString(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        order.place = o.value(QStringLiteral("place")).toString();
        order.address = o.value(QStringLiteral("address")).toString();
        order.note = o.value(QStringLiteral("note")).toString();
        for (const QJsonValue &rv : o.value(QStringLiteral("ribbons")).toArray()) {
            const QJsonObject r = rv.toObject();
            OrderRibbon ribbon;
            ribbon.project = r.value(QStringLiteral("project")).toString();
            ribbon.text1 = r.value(QStringLiteral("text1")).toString();
            ribbon.text2 = r.value(QStringLiteral("text2")).toString();
            ribbon.lengthCm = measureFrom(r.value(QStringLiteral("lengthCm")));
            ribbon.heightCm = measureFrom(r.value(QStringLiteral("heightCm")));
            ribbon.picture1 = r.value(QStringLiteral("picture1")).toString();
            ribbon.picture2 = r.value(QStringLiteral("picture2")).toString();
            ribbon.cells = r.value(QStringLiteral("cells")).toObject();
            ribbon.importProblem = r.value(QStringLiteral("importProblem")).toString();
            // Clamping keeps the cast within the named statuses: 9 becomes 6 (Cancelled), -1
            // becomes 0 (Pending). A missing status also reads as 0.
            ribbon.status = RibbonStatus(qBound(0, r.value(QStringLiteral("status")).toInt(), int(RibbonStatus::Cancelled)));
            ribbon.statusAt = QDateTime::fromString(r.value(QStringLiteral("statusAt")).toString(), Qt::ISODate);
            ribbon.printer = r.value(QStringLiteral("printer")).toString();
            ribbon.jobId = r.value(QStringLiteral("jobId")).toInt();
            ribbon.failure = r.value(QStringLiteral("failure")).toString();
            order.ribbons.push_back(ribbon);
        }
        // A missing or malformed due time rejects the whole backup, while other missing fields
        // fall back to empty values.
        if (!order.due.isValid())
            return false;
        orders->push_back(order);
    }
    return true;
}

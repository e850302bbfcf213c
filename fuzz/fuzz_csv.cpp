// CSV bytes into the batch command's reader and onto a project's design;
// pure, no application object.

#include "batch/batchplan.h"
#include "batch/csvreader.h"
#include "core/design.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    // The validator and Qt's decoder agree on what is UTF-8 (the decoder
    // drops one more byte order mark).
    const char bom[] = "\xEF\xBB\xBF";
    const QByteArray text = bytes.startsWith(bom) ? bytes.mid(3) : bytes;
    const QByteArray kept = text.startsWith(bom) ? text.mid(3) : text;
    check(invalidUtf8Lines(text).isEmpty() == (QString::fromUtf8(text.constData(), text.size()).toUtf8() == kept));

    // Found from the bytes, and each kind of encoding named.
    const char *const named[] = {"", "UTF-8", "UTF-16LE", "windows-1252"};
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    CsvTable table;
    for (const char *encoding : named) {
        QVector<CsvProblem> problems;
        CsvTable read;
        const bool ok = readCsv(bytes, &read, &problems, QLatin1String(encoding));
        check(ok == problems.isEmpty());
        // Auto-detection reads any bytes: what is not UTF-8 is Windows-1252.
        check(*encoding || utf16 || read.encodingGuessed == !invalidUtf8Lines(text).isEmpty());
        QString decoded;
        QString used;
        bool guessed = false;
        QVector<CsvProblem> ignored;
        decodeCsvText(bytes, QLatin1String(encoding), &decoded, &used, &guessed, &ignored);
        const int lines = int(decoded.count(QLatin1Char('\n')) + decoded.count(QLatin1Char('\r'))
                              - decoded.count(QStringLiteral("\r\n"))) + 1;
        for (const CsvProblem &p : qAsConst(problems))
            check(p.line >= 1 && p.line <= lines && !p.why.isEmpty());
        if (ok) {
            // The bound the command refuses files by never falls short.
            check(read.rows.size() <= csvRowBound(bytes));
            int previous = read.header.line;
            for (const CsvRecord &row : qAsConst(read.rows)) {
                check(row.cells.size() == read.header.cells.size());
                check(row.line > previous && row.line <= lines);
                check(!read.blankLines.contains(row.line));
                previous = row.line;
            }
        }
        if (!*encoding)
            table = read;
    }

    // Over a project: each row replaces only the members its header names.
    RibbonSource project;
    project.file = QStringLiteral("fuzz.prj");
    project.design.lengthCm = 12.5;
    project.design.line1.text = QStringLiteral("texto");
    project.design.picture1.path = QStringLiteral("/p.png");
    std::vector<RibbonSource> ribbons;
    std::vector<BatchProblem> found;
    if (ribbonsFromCsv(QStringLiteral("/fuzz/rows.csv"), bytes, project, &ribbons, &found)) {
        check(found.empty() && int(ribbons.size()) == table.rows.size());
        QStringList keys;
        for (const QString &cell : qAsConst(table.header.cells))
            keys << cell.trimmed();
        const QJsonObject before = designToJson(project.design);
        for (const RibbonSource &r : ribbons) {
            const QJsonObject after = designToJson(r.design);
            for (const DesignField &field : designFields()) {
                const QLatin1String key(field.key);
                check(keys.contains(key) || after.value(key) == before.value(key));
            }
        }
    } else {
        check(!found.empty());
    }
    return 0;
}

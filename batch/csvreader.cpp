#include "batch/csvreader.h"

namespace {

const char Bom[] = "\xEF\xBB\xBF";

bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The length of the UTF-8 sequence starting at s[i], or 0 when it is not a
// well-formed one (overlong forms, surrogates and code points past U+10FFFF
// included).
int utf8SequenceLength(const uchar *s, qsizetype i, qsizetype n)
{
    const uchar c = s[i];
    if (c < 0x80)
        return 1;
    int length;
    uchar low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > n)
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar b = s[i + k];
        const uchar lo = k == 1 ? low : 0x80;
        const uchar hi = k == 1 ? high : 0xBF;
        if (b < lo || b > hi)
            return 0;
    }
    return length;
}

class Parser
{
public:
    Parser(const QString &text, QChar separator)
        : text(text)
        , separator(separator)
    {
    }

    // The next record; false at the end of the text or on a quote that is
    // never closed (then *problem says where it opened).
    bool next(CsvRecord *record, bool *blank, const QStringList &header, CsvProblem *problem)
    {
        record->cells.clear();
        record->line = line;
        *blank = true;
        if (pos >= text.size())
            return false;
        for (;;) {
            QString cell;
            const int column = record->cells.size();
            if (pos < text.size() && text.at(pos) == QLatin1Char('"')) {
                *blank = false;
                const int opened = line;
                ++pos;
                for (;;) {
                    if (pos >= text.size()) {
                        *problem = {opened, header.value(column), QStringLiteral("the quoted cell is never closed")};
                        failed = true;
                        return false;
                    }
                    const QChar c = text.at(pos);
                    if (c == QLatin1Char('"')) {
                        if (pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char('"')) {
                            cell += c;
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    if (isBreak(c)) {
                        takeBreak(&cell);
                        continue;
                    }
                    cell += c;
                    ++pos;
                }
                if (pos < text.size() && text.at(pos) != separator && !isBreak(text.at(pos))) {
                    *problem = {line, header.value(column), QStringLiteral("text after the closing quote")};
                    failed = true;
                    return false;
                }
            } else {
                const int start = pos;
                while (pos < text.size() && text.at(pos) != separator && !isBreak(text.at(pos)))
                    ++pos;
                cell = text.mid(start, pos - start);
                if (!cell.trimmed().isEmpty())
                    *blank = false;
            }
            record->cells << cell;
            if (pos >= text.size())
                return true;
            if (text.at(pos) == separator) {
                *blank = false;
                ++pos;
                continue;
            }
            takeBreak(nullptr);
            return true;
        }
    }

    bool hasFailed() const { return failed; }

private:
    // Consumes one line end (CRLF counts as one), appending it to *cell when
    // given.
    void takeBreak(QString *cell)
    {
        const bool crlf = text.at(pos) == QLatin1Char('\r') && pos + 1 < text.size()
                && text.at(pos + 1) == QLatin1Char('\n');
        const int n = crlf ? 2 : 1;
        if (cell)
            *cell += text.mid(pos, n);
        pos += n;
        ++line;
    }

    const QString &text;
    const QChar separator;
    int pos = 0;
    int line = 1;
    bool failed = false;
};

// The first ',' or ';' outside quotes on the first record's lines.
QChar detectSeparator(const QString &text)
{
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';')))
            return c;
        else if (!quoted && isBreak(c))
            break;
    }
    return QLatin1Char(',');
}

QString cellCount(int n)
{
    return n == 1 ? QStringLiteral("1 cell") : QStringLiteral("%1 cells").arg(n);
}

} // namespace

QVector<int> invalidUtf8Lines(const QByteArray &bytes)
{
    QVector<int> lines;
    const auto *s = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    int line = 1;
    bool lineReported = false;
    for (qsizetype i = 0; i < n;) {
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= n || s[i + 1] != '\n'))) {
            ++line;
            lineReported = false;
            ++i;
            continue;
        }
        const int length = utf8SequenceLength(s, i, n);
        if (length == 0) {
            if (!lineReported)
                lines << line;
            lineReported = true;
            ++i;
            continue;
        }
        i += length;
    }
    return lines;
}

bool readCsv(const QByteArray &input, CsvTable *table, QVector<CsvProblem> *problems)
{
    *table = CsvTable();
    const QByteArray bytes = input.startsWith(Bom) ? input.mid(3) : input;
    const QVector<int> invalid = invalidUtf8Lines(bytes);
    for (const int line : invalid)
        *problems << CsvProblem{line, QString(), QStringLiteral("not UTF-8 text")};
    if (!invalid.isEmpty())
        return false;

    // Sized: the QByteArray overload stops at the first NUL byte.
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    table->separator = detectSeparator(text);
    Parser parser(text, table->separator);
    CsvProblem problem;
    bool blank = false;
    if (!parser.next(&table->header, &blank, QStringList(), &problem)) {
        *problems << (parser.hasFailed() ? problem : CsvProblem{1, QString(), QStringLiteral("no header line")});
        table->header = CsvRecord();
        return false;
    }
    if (blank) {
        *problems << CsvProblem{table->header.line, QString(), QStringLiteral("the header line is empty")};
        table->header = CsvRecord();
        return false;
    }

    const QStringList &header = table->header.cells;
    QVector<CsvRecord> pendingBlank;
    bool ok = true;
    CsvRecord record;
    while (parser.next(&record, &blank, header, &problem)) {
        if (blank) {
            // Held back: blank lines at the end are no rows.
            pendingBlank << record;
            continue;
        }
        const auto take = [&](const CsvRecord &r) {
            const int have = r.cells.size(), want = header.size();
            if (have < want) {
                *problems << CsvProblem{r.line, header.at(have),
                                        QStringLiteral("missing: the row has %1 and the header %2")
                                            .arg(cellCount(have)).arg(want)};
                ok = false;
            } else if (have > want) {
                *problems << CsvProblem{r.line, QString(),
                                        QStringLiteral("%1 where the header has %2").arg(cellCount(have)).arg(want)};
                ok = false;
            }
            table->rows << r;
        };
        for (const CsvRecord &r : qAsConst(pendingBlank))
            take(r);
        pendingBlank.clear();
        take(record);
    }
    if (parser.hasFailed()) {
        *problems << problem;
        return false;
    }
    return ok;
}

/*
 * Turns CSV bytes into a table in two stages: the whole text is decoded first, then cut into
 * records. readCsv has decodeCsvText settle the encoding, picks the separator from the first
 * record and lets one Parser walk the text, its first record becoming the header and the later
 * ones rows. The parser keeps its position and line between calls, so records come once and in
 * order. A bad encoding, a bad header or a broken quote ends the reading; a row with the wrong
 * number of cells is noted and the reading goes on, so one run can show several.
 */
#include "batch/csvreader.h"

#include <QTextCodec>

namespace {

const char Bom[] = "\xEF\xBB\xBF";
const char Utf16LeBom[] = "\xFF\xFE";
const char Utf16BeBom[] = "\xFE\xFF";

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
    // These bounds hold for the second byte alone, where the ill-formed cases show: after E0 a
    // byte under A0 would be an overlong form, after ED one over 9F a surrogate, after F0 one
    // under 90 overlong again, and after F4 one over 8F past U+10FFFF. Later bytes take the plain
    // range 80 to BF.
    uchar low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could encode nothing but ASCII in two bytes; like a
    // stray continuation byte they end in the last branch.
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
    // Asked before the loop reads ahead: a sequence cut off by the end of the bytes is malformed,
    // not read past the end.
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

// Cuts the text into records, one per call of next. After a false the caller asks hasFailed, since
// the plain end of the text gives false too.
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
        // A line break at the very end thus opens no further record: "a;b\n" is one record, not
        // one and an empty one.
        if (pos >= text.size())
            return false;
        for (;;) {
            QString cell;
            const int column = record->cells.size();
            // A quote opens a quoted cell only as the cell's first character; in ab"c or after a
            // space it is kept as text.
            if (pos < text.size() && text.at(pos) == QLatin1Char('"')) {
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
                    // Breaks inside quotes stay in the cell as written but still count, which
                    // keeps later line numbers those of the physical file.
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
                if (!cell.trimmed().isEmpty())
                    *blank = false;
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
            // The loop then reads one more cell even at the end of the text, so "a;" gives two
            // cells, the second empty.
            if (text.at(pos) == separator) {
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

    // A reference, not a copy: the text must outlive the parser and stay unchanged while it reads.
    const QString &text;
    const QChar separator;
    int pos = 0;
    int line = 1;
    bool failed = false;
};

// The one of ',', ';' and tab found most often outside quotes on the first
// record's lines; the first found of equals; ',' when there is none.
QChar detectSeparator(const QString &text)
{
    const QChar candidates[] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    int counts[3] = {0, 0, 0};
    int first[3] = {-1, -1, -1};
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            // A doubled quote flips this twice and so changes nothing, which spares the scan from
            // telling it from a closing one.
            quoted = !quoted;
        } else if (!quoted && isBreak(c)) {
            break;
        } else if (!quoted) {
            for (int k = 0; k < 3; ++k) {
                if (c == candidates[k]) {
                    ++counts[k];
                    if (first[k] < 0)
                        first[k] = i;
                }
            }
        }
    }
    int best = -1;
    for (int k = 0; k < 3; ++k) {
        // In "a;b,c" both marks count 1; the comma is taken first, then the semicolon replaces it
        // because it stands at 1 and the comma at 3.
        if (counts[k] > 0 && (best < 0 || counts[k] > counts[best] || (counts[k] == counts[best] && first[k] < first[best])))
            best = k;
    }
    return best < 0 ? QLatin1Char(',') : candidates[best];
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
        // The CR of a CRLF is passed over as an ordinary byte and its LF counts the line, so the
        // numbers agree with the parser's.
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
            // One byte on, not a whole sequence: the next byte may begin a good character or be
            // the line break.
            ++i;
            continue;
        }
        i += length;
    }
    return lines;
}

// An empty name is not known here, though decodeCsvText takes one as a request to find the
// encoding from the bytes.
bool isKnownEncoding(const QString &name)
{
    return !name.trimmed().isEmpty() && QTextCodec::codecForName(name.trimmed().toLatin1()) != nullptr;
}

bool decodeCsvText(const QByteArray &input, const QString &encoding, QString *text, QString *used, bool *guessed,
                   QVector<CsvProblem> *problems)
{
    *guessed = false;
    // Without its mark for the UTF-8 path only; a codec gets the input whole, as UTF-16 needs its
    // mark.
    const QByteArray utf8 = input.startsWith(Bom) ? input.mid(3) : input;
    const auto asUtf8 = [&]() {
        const QVector<int> invalid = invalidUtf8Lines(utf8);
        for (const int line : invalid)
            *problems << CsvProblem{line, QString(), QStringLiteral("not UTF-8 text")};
        // Sized: the QByteArray overload stops at the first NUL byte.
        *text = QString::fromUtf8(utf8.constData(), utf8.size());
        *used = QStringLiteral("UTF-8");
        return invalid.isEmpty();
    };
    QTextCodec *codec = nullptr;
    if (!encoding.trimmed().isEmpty()) {
        codec = QTextCodec::codecForName(encoding.trimmed().toLatin1());
        if (!codec) {
            *problems << CsvProblem{0, QString(), QStringLiteral("no encoding is called \"%1\"").arg(encoding)};
            return false;
        }
        // Compared by number, so an alias of UTF-8 also takes the path that reports bad lines
        // instead of the codec's silent replacement.
        if (codec->mibEnum() == 106) // UTF-8
            return asUtf8();
    } else if (input.startsWith(Utf16LeBom) || input.startsWith(Utf16BeBom)) {
        // Tried before the UTF-8 check because FF and FE never occur in UTF-8: such a file would
        // otherwise be read as Windows-1252.
        codec = QTextCodec::codecForName("UTF-16");
    } else if (invalidUtf8Lines(utf8).isEmpty()) {
        return asUtf8();
    } else {
        codec = QTextCodec::codecForName("windows-1252");
        *guessed = true;
    }
    // The byte order mark chooses UTF-16's byte order and is dropped.
    *text = codec->toUnicode(input);
    *used = QString::fromLatin1(codec->name());
    return true;
}

bool readCsv(const QByteArray &input, CsvTable *table, QVector<CsvProblem> *problems, const QString &encoding)
{
    *table = CsvTable();
    QString text;
    if (!decodeCsvText(input, encoding, &text, &table->encoding, &table->encodingGuessed, problems))
        return false;
    // A byte order mark another codec left.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    table->separator = detectSeparator(text);
    Parser parser(text, table->separator);
    CsvProblem problem;
    bool blank = false;
    // Blank lines are not skipped in search of a header: the first record must be it. An empty
    // text fails here without a parser failure, hence the two messages.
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
    bool ok = true;
    CsvRecord record;
    while (parser.next(&record, &blank, header, &problem)) {
        if (blank) {
            // An empty line is no row at all; a row of empty cells is said.
            if (record.cells.size() > 1 || !record.cells.value(0).isEmpty())
                table->blankLines << record.line;
            continue;
        }
        // With a header of four and a row of two, the message names header cell 2, the third
        // column, as the first one missing.
        const int have = record.cells.size(), want = header.size();
        if (have < want) {
            *problems << CsvProblem{record.line, header.at(have),
                                    QStringLiteral("missing: the row has %1 and the header %2")
                                        .arg(cellCount(have)).arg(want)};
            ok = false;
        } else if (have > want) {
            *problems << CsvProblem{record.line, QString(),
                                    QStringLiteral("%1 where the header has %2").arg(cellCount(have)).arg(want)};
            ok = false;
        }
        // A row of the wrong length is kept as well, so after a false return the rows may not
        // match the header.
        table->rows << record;
    }
    // The loop ends alike at the end of the text and at a broken quote; without this test the rows
    // after the quote would be lost unsaid.
    if (parser.hasFailed()) {
        *problems << problem;
        return false;
    }
    return ok;
}

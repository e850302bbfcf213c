/*
 * Reads and extends line-based text lists, and completes typed text from them. A file's bytes go
 * through the bounded reader into parseBookLines, which separates usable entries from problems.
 * PhraseBook folds its sayings once, when built, and matches folds the typed text the same way, so
 * matching is a plain prefix test at the recorded word starts. The lists texts, folded and
 * wordStarts share one index, which leads from a match back to the saying as written.
 */
#include "core/phrasebook.h"

#include "core/safefile.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <tuple>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

} // namespace

BookLines parseBookLines(const QByteArray &bytes)
{
    BookLines out;
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    // The byte order mark is three bytes long; starting past it keeps it out of the first entry.
    int start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    int number = 0;
    while (start < bytes.size()) {
        int end = bytes.indexOf('\n', start);
        // A last line without a line feed ends with the data; start then passes the size and the
        // loop stops.
        if (end < 0)
            end = bytes.size();
        // Counted before anything is skipped, so blank, comment and bad lines keep the numbers in
        // step with a text editor.
        ++number;
        int length = end - start;
        // On an empty line, end - 1 would be the previous line's break, or -1 at the start of the
        // file, hence the length test.
        if (length > 0 && bytes.at(end - 1) == '\r')
            --length;
        // A new state for each line: a character cut short by the line's end shows up in
        // remainingChars here and cannot spoil the next line.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString line = utf8->toUnicode(bytes.constData() + start, length, &state);
        start = end + 1;
        if (state.invalidChars > 0 || state.remainingChars > 0) {
            out.problems.push_back({number, QStringLiteral("not UTF-8 text")});
            continue;
        }
        const QString entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith(QLatin1Char('#')))
            continue;
        out.entries << entry;
        out.lineNumbers.push_back(number);
    }
    return out;
}

BookLines readBookFile(const QString &path)
{
    QByteArray bytes;
    const FileReadStatus status = readRegularFile(path, MaxBookFileBytes, &bytes);
    if (status == FileReadStatus::Missing)
        return {};
    if (status != FileReadStatus::Ok) {
        BookLines out;
        out.problems.push_back({0, fileReadProblem(status)});
        return out;
    }
    return parseBookLines(bytes);
}

bool appendToBookFile(const QString &path, const QString &comment, const QStringList &entries, QString *errorString)
{
    QByteArray added;
    for (const QString &entry : entries) {
        const QString line = QString(entry).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
        if (!line.isEmpty())
            added += line.toUtf8() + '\n';
    }
    // With nothing to add the call succeeds without creating the file or leaving a comment line on
    // its own.
    if (added.isEmpty())
        return true;
    // simplified() also turns line breaks into spaces, so the whole comment stays behind its one
    // '#'.
    if (!comment.isEmpty())
        added.prepend("# " + comment.simplified().toUtf8() + '\n');
    if (namesNonRegularFile(path)) {
        if (errorString)
            *errorString = fileReadProblem(FileReadStatus::NotRegular);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    // A last line without its line break would run into the first added.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
        added.prepend('\n');
    // Append mode writes at the end wherever the check above left the position. A short write
    // counts as a failure too.
    const bool ok = file.write(added) == added.size() && file.flush();
    if (!ok && errorString)
        *errorString = file.errorString();
    return ok;
}

QString phraseBookPath(const QString &folder, const QString &code)
{
    return folder + QStringLiteral("/frases.") + code + QStringLiteral(".txt");
}

QString shopWordsPath(const QString &folder)
{
    return folder + QStringLiteral("/palabras.txt");
}

QString foldForMatching(const QString &text)
{
    // Form KD splits an accented letter into the letter and its mark, and the loop drops the mark:
    // "  Feliz   Día " ends as "feliz dia". The length can change, so positions in folded text do
    // not apply to the original.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded().simplified();
}

PhraseBook::PhraseBook(const QStringList &sayings)
    : texts(sayings)
{
    folded.reserve(texts.size());
    wordStarts.reserve(size_t(texts.size()));
    for (const QString &saying : texts) {
        const QString f = foldForMatching(saying);
        // Positions where a word begins: "don't stop" gives 0 and 6, as the t at 4 follows an
        // apostrophe inside a word. In "'tis" no letter precedes the apostrophe, so the t at 1 is
        // a start.
        std::vector<int> starts;
        for (int i = 0; i < f.size(); ++i) {
            if (!isWordChar(f.at(i)))
                continue;
            if (i > 0 && isWordChar(f.at(i - 1)))
                continue;
            // "don't": the t goes on the word.
            if (i > 1 && isApostrophe(f.at(i - 1)) && isWordChar(f.at(i - 2)))
                continue;
            starts.push_back(i);
        }
        folded << f;
        wordStarts.push_back(std::move(starts));
    }
}

QStringList PhraseBook::matches(const QString &typed, int limit) const
{
    const QString key = foldForMatching(typed);
    if (key.isEmpty() || limit <= 0)
        return {};
    const bool oneLetter = key.size() == 1;

    struct Hit
    {
        int word;
        int length;
        int index;
        // The index comes last and differs for every hit, so no two compare equal and the order
        // does not depend on a stable sort.
        bool operator<(const Hit &o) const { return std::tie(word, length, index) < std::tie(o.word, o.length, o.index); }
    };
    std::vector<Hit> hits;
    for (int i = 0; i < folded.size(); ++i) {
        const QString &f = folded.at(i);
        if (f == key)
            continue;
        const std::vector<int> &starts = wordStarts[size_t(i)];
        // The first word that matches decides the rank, and the break lists the saying once. For
        // "fe", "Feliz día" hits at word 0 and comes before "Muy feliz", at word 1.
        for (size_t w = 0; w < starts.size(); ++w) {
            if (oneLetter && w > 0)
                break;
            if (f.midRef(starts[w]).startsWith(key)) {
                hits.push_back({int(w), texts.at(i).size(), i});
                break;
            }
        }
    }
    const size_t kept = std::min(hits.size(), size_t(limit));
    std::partial_sort(hits.begin(), hits.begin() + std::ptrdiff_t(kept), hits.end());
    QStringList out;
    for (size_t i = 0; i < kept; ++i)
        out << texts.at(hits[i].index);
    return out;
}

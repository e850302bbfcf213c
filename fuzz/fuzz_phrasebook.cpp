// Phrase book bytes through the book reader and the matcher: entries are
// trimmed, never comments, on ascending lines; every match is a saying of
// the book in which the typed text starts a word, best first, within the
// limit.

#include "fuzz/corefuzz.h"

#include "core/phrasebook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const BookLines book = parseBookLines(bytes);
    const int lines = bytes.count('\n') + 1;

    CORE_FUZZ_CHECK(size_t(book.entries.size()) == book.lineNumbers.size());
    int last = 0;
    for (int i = 0; i < book.entries.size(); ++i) {
        const QString &entry = book.entries.at(i);
        CORE_FUZZ_CHECK(!entry.isEmpty() && entry == entry.trimmed() && !entry.startsWith(QLatin1Char('#')));
        CORE_FUZZ_CHECK(book.lineNumbers[size_t(i)] > last && book.lineNumbers[size_t(i)] <= lines);
        last = book.lineNumbers[size_t(i)];
    }
    last = 0;
    for (const BookLineProblem &problem : book.problems) {
        CORE_FUZZ_CHECK(problem.line > last && problem.line <= lines && !problem.why.isEmpty());
        last = problem.line;
    }

    // The typed text: the last line's first bytes, as valid or invalid as
    // they come, and a start of each saying.
    const PhraseBook phrases(book.entries);
    const int limit = size > 0 ? int(data[0] % 12) : 8;
    QStringList typed{QString::fromUtf8(bytes.mid(bytes.lastIndexOf('\n') + 1, 12))};
    for (const QString &entry : book.entries.mid(0, 4))
        typed << entry.left(entry.size() / 2 + 1);
    for (const QString &text : typed) {
        const QStringList found = phrases.matches(text, limit);
        CORE_FUZZ_CHECK(found.size() <= limit);
        const QString key = foldForMatching(text);
        for (const QString &saying : found) {
            CORE_FUZZ_CHECK(book.entries.contains(saying));
            const QString folded = foldForMatching(saying);
            CORE_FUZZ_CHECK(folded.contains(key) && folded != key);
        }
        if (key.isEmpty())
            CORE_FUZZ_CHECK(found.isEmpty());
    }
    return 0;
}

#ifndef PHRASEBOOK_H
#define PHRASEBOOK_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A line of a book file that could not be taken, for the operator.
struct BookLineProblem
{
    int line = 0;
    QString why;
};

// The lines of a plain text list kept by the shop (the phrase books, the
// shop's own words): one entry a line, '#' starting a comment line, blank
// lines skipped, a UTF-8 byte order mark and carriage returns tolerated. A
// line that is not UTF-8 is left out and reported with its number; the rest
// of the file still counts.
struct BookLines
{
    QStringList entries; // trimmed, in file order
    std::vector<int> lineNumbers; // of each entry, counting from 1
    std::vector<BookLineProblem> problems;
};
BookLines parseBookLines(const QByteArray &bytes);

// Bounded well past any shop's book, so a wrong file cannot fill memory.
const qint64 MaxBookFileBytes = 4 * 1024 * 1024;

// The book file at the path; a missing or unreadable file gives no entries
// and one problem (line 0) saying why, except a missing one, which is no
// problem: the shop need not keep a book.
BookLines readBookFile(const QString &path);

// Adds entries at the end of a book file (made when missing), under a
// comment line when one is given, e.g. "# 2026-12-19" above a saying the
// orders program keeps. Every line already there stays byte for byte: the
// file is only appended to, after a line break if its last line lacks one.
// Entries are put on one line each (line breaks become spaces); empty ones
// are left out. A target that is not a regular file is refused.
bool appendToBookFile(const QString &path, const QString &comment, const QStringList &entries,
                      QString *errorString = nullptr);

// The phrase book of a language in the working folder: "frases.es.txt",
// "frases.en.txt".
QString phraseBookPath(const QString &folder, const QString &code);
// The shop's own words, for every language: "palabras.txt".
QString shopWordsPath(const QString &folder);

// Text reduced for matching: case folded and accents dropped, so "Reunión"
// and "REUNION" read the same.
QString foldForMatching(const QString &text);

// The sayings of a book made ready for matching as the user types.
class PhraseBook
{
public:
    PhraseBook() = default;
    explicit PhraseBook(const QStringList &sayings);

    const QStringList &sayings() const { return texts; }
    bool isEmpty() const { return texts.isEmpty(); }

    // The sayings where the typed text, case and accents aside, begins a
    // word, best first: those that begin with it, then by the word it
    // begins (earlier first), then shorter sayings, then book order. Empty
    // input matches nothing and a single letter only the start of a saying,
    // so the list does not open on every first keystroke with half the book.
    // A saying equal to the input is left out: there is nothing to complete.
    QStringList matches(const QString &typed, int limit = 8) const;

private:
    QStringList texts;
    QStringList folded;
    std::vector<std::vector<int>> wordStarts; // in folded, ascending
};

#endif // PHRASEBOOK_H

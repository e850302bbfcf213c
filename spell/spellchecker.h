#ifndef SPELLCHECKER_H
#define SPELLCHECKER_H

#include "core/ribboncheck.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Hunspell;

// A word of a ribbon's text that spelling looks at, and where it stands.
struct TextWord
{
    QString word;
    int position = 0;
};

// The words of a text worth checking: runs of letters (an apostrophe
// between letters stays in the word, "don't"; a hyphen parts two). Words of
// one letter, and any run with a digit in it (numbers, dates, "3ª", "1º"),
// are left out.
std::vector<TextWord> wordsToCheck(const QString &text);

// A word no dictionary knows, with where it stands: line 1 or 2 of the
// ribbon and its position in that text.
struct UnknownWord
{
    int line = 0;
    QString word;
    int position = 0;
};

// The Hunspell dictionary of a language, plus words the shop knows (the
// phrase book's, its own list). Not safe to share between threads; it may
// be made on one and then used on another.
class SpellChecker
{
public:
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    // The dictionary at base + ".aff" and base + ".dic"; null, and why,
    // when they cannot be read.
    static std::unique_ptr<SpellChecker> load(const QString &base, QString *error = nullptr);

    // Words to accept besides the dictionary's: each entry is split into its
    // words, as the ribbon's texts are.
    void addWords(const QStringList &entries);

    bool knows(const QString &word) const;
    // The dictionary's best corrections, best first (remembered: each costs
    // tens of milliseconds).
    QStringList suggestions(const QString &word, int max = 3) const;
    bool remembersSuggestions(const QString &word) const { return suggested.contains(word); }

    // The unknown words of the ribbon's texts, line by line, in order.
    std::vector<UnknownWord> unknownWords(const QStringList &texts) const;

private:
    SpellChecker();
    std::string encode(const QString &word) const;
    QString decode(const std::string &word) const;

    std::unique_ptr<Hunspell> hunspell;
    bool utf8 = true;
    mutable QHash<QString, QStringList> suggested;
};

// The unknown words of a ribbon's texts as problems of the ribbon's check
// (line 1 or 2, the word as subject), each word once a line, with up to
// three corrections. Corrections not asked for before cost tens of
// milliseconds each, so at most newCorrections of them are worked out
// (and counted down); the words past that come without, and a negative
// count sets no bound.
QVector<RibbonProblem> spellingProblems(const SpellChecker &checker, const QStringList &texts,
                                        int *newCorrections = nullptr);

// Where Debian's dictionaries are: /usr/share/hunspell.
QString systemDictionaryFolder();
// The dictionary of an interface language in a folder: "es" es_ES, "en"
// en_US; empty for any other code.
QString dictionaryBase(const QString &folder, const QString &code);

// What the programs check a ribbon with in a working folder: the dictionary
// of the language, the words of the folder's phrase book of that language
// and of the shop's palabras.txt. Null, and why, without the dictionary.
std::unique_ptr<SpellChecker> loadShopSpelling(const QString &dictionaryFolder, const QString &workingFolder,
                                               const QString &code, QString *error = nullptr);

#endif // SPELLCHECKER_H

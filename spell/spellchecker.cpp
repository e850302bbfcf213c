/*
 * Finds the words of ribbon texts that a Hunspell dictionary does not know and offers corrections
 * for them. wordsToCheck() cuts both the ribbon's texts and the shop's entries, so the two are
 * compared word for word. SpellChecker converts each word to the dictionary's encoding and back,
 * and keeps corrections already worked out until words are added. loadShopSpelling() builds a
 * checker, and spellingProblems() turns its findings into ribbon problems.
 */
#include "spell/spellchecker.h"

#include "core/phrasebook.h"

#include <QFileInfo>
#include <QPair>
#include <QSet>
#include <QTextCodec>

#include <hunspell/hunspell.hxx>

namespace {

// Accepts the typewriter apostrophe and the typographic one, U+2019.
bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// Combining marks count, so an accent stored as a separate character does not split its word.
bool inWord(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

} // namespace

// For "Ana y 25th, don't" this gives "Ana" at 0 and "don't" at 12: "y" has one letter and "25th"
// has digits. Positions are QString indexes into the original text.
std::vector<TextWord> wordsToCheck(const QString &text)
{
    std::vector<TextWord> out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        if (!inWord(text.at(i))) {
            ++i;
            continue;
        }
        const int start = i;
        bool digit = false;
        int letters = 0;
        while (i < n) {
            const QChar c = text.at(i);
            if (inWord(c)) {
                // isNumber() also catches signs such as ½ and ², so "km²" is left out whole.
                digit = digit || c.isDigit() || c.isNumber();
                if (c.isLetter())
                    ++letters;
                ++i;
            } else if (isApostrophe(c) && i + 1 < n && inWord(text.at(i + 1))) {
                // Only the apostrophe is passed here; the next turn takes the character after it.
                // A closing one, as in "dogs'", ends the word instead.
                ++i;
            } else {
                break;
            }
        }
        if (!digit && letters > 1)
            out.push_back({text.mid(start, i - start), start});
    }
    return out;
}

SpellChecker::SpellChecker() = default;
SpellChecker::~SpellChecker() = default;

std::unique_ptr<SpellChecker> SpellChecker::load(const QString &base, QString *error)
{
    const QString aff = base + QStringLiteral(".aff");
    const QString dic = base + QStringLiteral(".dic");
    // Hunspell takes missing files silently and then knows no word.
    for (const QString &path : {aff, dic}) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            if (error)
                *error = path + QStringLiteral(": no dictionary file");
            return nullptr;
        }
    }
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<SpellChecker> checker(new SpellChecker);
    checker->hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    checker->utf8 = QString::fromStdString(checker->hunspell->get_dict_encoding()).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    return checker;
}

// Hunspell compares bytes in its dictionary's encoding, so a word must be converted before it is
// looked up, added or corrected. Latin-1 stands in when Qt has no codec of that name.
std::string SpellChecker::encode(const QString &word) const
{
    if (utf8)
        return word.toStdString();
    QTextCodec *codec = QTextCodec::codecForName(hunspell->get_dict_encoding().c_str());
    return codec ? codec->fromUnicode(word).toStdString() : word.toLatin1().toStdString();
}

QString SpellChecker::decode(const std::string &word) const
{
    if (utf8)
        return QString::fromStdString(word);
    QTextCodec *codec = QTextCodec::codecForName(hunspell->get_dict_encoding().c_str());
    return codec ? codec->toUnicode(word.c_str(), int(word.size())) : QString::fromLatin1(word.c_str());
}

// Words already known are skipped. The rest join the loaded dictionary in memory only; its files
// are not changed.
void SpellChecker::addWords(const QStringList &entries)
{
    for (const QString &entry : entries) {
        for (const TextWord &w : wordsToCheck(entry)) {
            if (!knows(w.word))
                hunspell->add(encode(w.word));
        }
    }
    // Corrections worked out earlier could lack the words just added.
    suggested.clear();
}

bool SpellChecker::knows(const QString &word) const
{
    return hunspell->spell(encode(word));
}

// The whole list is remembered and max only cuts what is returned, so a later call with a larger
// max needs no new search.
QStringList SpellChecker::suggestions(const QString &word, int max) const
{
    auto found = suggested.constFind(word);
    if (found == suggested.constEnd()) {
        QStringList all;
        for (const std::string &s : hunspell->suggest(encode(word))) {
            const QString text = decode(s);
            // Drops repeats but keeps Hunspell's order.
            if (!all.contains(text))
                all << text;
        }
        found = suggested.insert(word, all);
    }
    return found->mid(0, max);
}

// Lines are numbered from 1, and a word that occurs twice is listed twice.
std::vector<UnknownWord> SpellChecker::unknownWords(const QStringList &texts) const
{
    std::vector<UnknownWord> out;
    for (int line = 0; line < texts.size(); ++line) {
        for (const TextWord &w : wordsToCheck(texts.at(line))) {
            if (!knows(w.word))
                out.push_back({line + 1, w.word, w.position});
        }
    }
    return out;
}

// With newCorrections at 1 and two new unknown words, the first gets corrections and brings the
// count to 0, and the second comes without. Words with remembered corrections get them whatever
// the count.
QVector<RibbonProblem> spellingProblems(const SpellChecker &checker, const QStringList &texts, int *newCorrections)
{
    QVector<RibbonProblem> out;
    QSet<QPair<int, QString>> seen;
    for (const UnknownWord &unknown : checker.unknownWords(texts)) {
        if (seen.contains({unknown.line, unknown.word}))
            continue;
        seen.insert({unknown.line, unknown.word});
        RibbonProblem p;
        p.kind = RibbonProblemKind::UnknownWord;
        p.part = RibbonPart::Line;
        p.number = unknown.line;
        p.subject = unknown.word;
        // Must be asked before suggestions(), which remembers the word and would make it look
        // free.
        const bool known = checker.remembersSuggestions(unknown.word);
        if (known || !newCorrections || *newCorrections != 0) {
            if (!known && newCorrections && *newCorrections > 0)
                --*newCorrections;
            p.suggestions = checker.suggestions(unknown.word, 3);
        }
        out << p;
    }
    return out;
}

QString systemDictionaryFolder()
{
    return QStringLiteral("/usr/share/hunspell");
}

QString dictionaryBase(const QString &folder, const QString &code)
{
    if (code == QLatin1String("es"))
        return folder + QStringLiteral("/es_ES");
    if (code == QLatin1String("en"))
        return folder + QStringLiteral("/en_US");
    return QString();
}

// A failed load leaves its reason in error. The phrase book and shop words can only be added once
// the dictionary is loaded.
std::unique_ptr<SpellChecker> loadShopSpelling(const QString &dictionaryFolder, const QString &workingFolder,
                                               const QString &code, QString *error)
{
    const QString base = dictionaryBase(dictionaryFolder, code);
    if (base.isEmpty()) {
        if (error)
            *error = QStringLiteral("no dictionary for the language \"%1\"").arg(code);
        return nullptr;
    }
    std::unique_ptr<SpellChecker> checker = SpellChecker::load(base, error);
    if (!checker)
        return nullptr;
    checker->addWords(readBookFile(phraseBookPath(workingFolder, code)).entries);
    checker->addWords(readBookFile(shopWordsPath(workingFolder)).entries);
    return checker;
}

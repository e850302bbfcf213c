/*
 * Checks the fields' spelling in the background of typing and keeps the last result together with
 * the texts and language it belongs to. Edits restart a timer whose end runs check(), which stores
 * the problems and emits checked(). Dictionaries are read one at a time on a worker thread, and
 * loaded() files them by language in checkers. A language set before start() is only noted;
 * loading begins after it.
 */
#include "app/spellingstatus.h"

#include "core/languagefile.h"
#include "core/phrasebook.h"
#include "spell/spellchecker.h"

#include <QDir>
#include <QLineEdit>
#include <QStatusBar>
#include <QtConcurrent>

namespace {

// The static is filled on first use, and the reference lets setDictionaryFolder() replace it.
// Loads begun earlier keep the folder they copied.
QString &folderSetting()
{
    static QString folder = systemDictionaryFolder();
    return folder;
}

// New corrections worked out in one check; more unknown words (a text in
// another language) get theirs at the next pauses.
const int CorrectionsPerCheck = 5;

} // namespace

SpellingStatus::SpellingStatus(QStatusBar *bar, const QList<QLineEdit *> &fields, QObject *parent)
    : QObject(parent)
    , bar(bar)
    , fields(fields)
{
    pause.setSingleShot(true);
    pause.setInterval(300);
    connect(&pause, &QTimer::timeout, this, &SpellingStatus::check);
    connect(&loading, &QFutureWatcherBase::finished, this, &SpellingStatus::loaded);
    for (QLineEdit *field : fields)
        connect(field, &QLineEdit::textChanged, this, &SpellingStatus::checkSoon);
}

SpellingStatus::~SpellingStatus()
{
    // The worker holds no pointer into this object; its result is dropped.
    loading.disconnect(this);
}

void SpellingStatus::setDictionaryFolder(const QString &folder)
{
    folderSetting() = folder;
}

QString SpellingStatus::dictionaryFolder()
{
    return folderSetting();
}

void SpellingStatus::setLanguage(const QString &newCode)
{
    if (newCode == code)
        return;
    code = newCode;
    if (!started)
        return;
    // A null entry counts as contained: that language's load has failed, and check() then returns
    // without reading again.
    if (checkers.contains(code))
        check();
    else
        load(code);
}

void SpellingStatus::start()
{
    if (started)
        return;
    started = true;
    QTimer::singleShot(0, this, [this] {
        if (!code.isEmpty())
            load(code);
    });
}

bool SpellingStatus::isReady() const
{
    // value() gives null both for a language not yet loaded and for one whose load failed.
    return checkers.value(code) != nullptr;
}

QVector<RibbonProblem> SpellingStatus::problemsFor(const QStringList &texts) const
{
    // Comparing texts and language keeps stale results out without clearing them: after an edit
    // nothing is returned, and undoing it brings the result back.
    return texts == checkedTexts && checkedCode == code ? found : QVector<RibbonProblem>();
}

QVector<RibbonProblem> SpellingStatus::currentProblems() const
{
    QStringList texts;
    for (QLineEdit *field : fields)
        texts << field->text();
    return problemsFor(texts);
}

QStringList SpellingStatus::unknownWords(const QString &text) const
{
    QStringList out;
    if (const std::shared_ptr<SpellChecker> checker = checkers.value(code)) {
        for (const UnknownWord &w : checker->unknownWords({text}))
            out << w.word;
    }
    return out;
}

void SpellingStatus::acceptWords(const QStringList &entries)
{
    // Kept as well as added, because a language loaded later gets these words from accepted in
    // loaded().
    accepted << entries;
    for (const std::shared_ptr<SpellChecker> &checker : qAsConst(checkers)) {
        if (checker)
            checker->addWords(entries);
    }
    check();
}

bool SpellingStatus::addShopWord(const QString &word)
{
    const QString path = shopWordsPath(QDir::currentPath());
    QString why;
    // The file comes first, so a word that could not be written is not accepted for this session
    // either.
    if (!appendToBookFile(path, QString(), {word}, &why)) {
        bar->showMessage(interfaceMessage(readLanguageFile(code), QStringLiteral("OrtografiaPalabraNoAnadida"),
                                          QStringLiteral("%1: no se ha podido añadir la palabra: %2"))
                             .arg(path, why));
        return false;
    }
    acceptWords({word});
    return true;
}

void SpellingStatus::load(const QString &which)
{
    // A request during a running load is dropped, not queued. If es is loading and the user picks
    // en, then fr, loaded() finds fr missing and loads it; en is never read.
    const QString folder = dictionaryFolder();
    if (folder.isEmpty() || loading.isRunning())
        return;
    loadingCode = which;
    const QString work = QDir::currentPath();
    loading.setFuture(QtConcurrent::run([folder, work, which]() -> std::shared_ptr<SpellChecker> {
        return loadShopSpelling(folder, work, which);
    }));
}

void SpellingStatus::loaded()
{
    const std::shared_ptr<SpellChecker> checker = loading.result();
    if (checker && !accepted.isEmpty())
        checker->addWords(accepted);
    // A missing dictionary is said once; the language is not tried again.
    checkers.insert(loadingCode, checker);
    if (!checker && loadingCode == code) {
        const QString base = dictionaryBase(dictionaryFolder(), code);
        bar->showMessage(interfaceMessage(readLanguageFile(code), QStringLiteral("OrtografiaSinDiccionario"),
                                          QStringLiteral("No hay diccionario para revisar la ortografía: %1"))
                             .arg(base.isEmpty() ? code : base + QStringLiteral(".dic")),
                         10000);
    }
    // The language may have changed during the load. If the current one already has an entry,
    // setLanguage() has dealt with it and nothing is left to do here.
    if (!checkers.contains(code))
        load(code);
    else if (checker && loadingCode == code)
        check();
}

void SpellingStatus::checkSoon()
{
    // Starting a running timer begins it anew: edits at 0, 100 and 250 ms lead to one check at
    // about 550 ms.
    pause.start();
}

void SpellingStatus::check()
{
    // Direct callers such as acceptWords() may arrive with the timer running, whose check would
    // only repeat this one.
    pause.stop();
    const std::shared_ptr<SpellChecker> checker = checkers.value(code);
    if (!checker)
        return;
    // Texts and language are recorded before checked() is emitted, because its receivers call
    // currentProblems(), which returns nothing unless both match.
    checkedTexts.clear();
    for (QLineEdit *field : fields)
        checkedTexts << field->text();
    checkedCode = code;
    int corrections = CorrectionsPerCheck;
    found = spellingProblems(*checker, checkedTexts, &corrections);
    // Words left without their corrections get them after another pause.
    for (const RibbonProblem &p : qAsConst(found)) {
        // One such word is enough to restart the timer, as the next check goes over all the fields
        // again.
        if (!checker->remembersSuggestions(p.subject)) {
            pause.start();
            break;
        }
    }
    emit checked();
}

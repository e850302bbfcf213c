#include "app/spellingstatus.h"

#include "core/languagefile.h"
#include "spell/spellchecker.h"

#include <QDir>
#include <QLineEdit>
#include <QStatusBar>
#include <QtConcurrent>

namespace {

QString &folderSetting()
{
    static QString folder = systemDictionaryFolder();
    return folder;
}

// Past this the status bar would only be cut off.
const int MaxWordsShown = 5;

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
    language = readLanguageFile(code);
    if (!started)
        return;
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
    return checkers.value(code) != nullptr;
}

void SpellingStatus::load(const QString &which)
{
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
    // A missing dictionary is said once; the language is not tried again.
    checkers.insert(loadingCode, checker);
    if (!checker && loadingCode == code) {
        show(interfaceMessage(language, QStringLiteral("OrtografiaSinDiccionario"),
                              QStringLiteral("No hay diccionario para revisar la ortografía: %1"))
                 .arg(dictionaryBase(dictionaryFolder(), code) + QStringLiteral(".dic")),
             10000);
    }
    if (loadingCode != code && !checkers.contains(code)) {
        load(code);
        return;
    }
    if (checker && loadingCode == code)
        check();
}

void SpellingStatus::checkSoon()
{
    pause.start();
}

void SpellingStatus::check()
{
    pause.stop();
    const std::shared_ptr<SpellChecker> checker = checkers.value(code);
    if (!checker)
        return;
    QStringList texts;
    for (QLineEdit *field : fields)
        texts << field->text();

    QStringList named;
    QStringList seen;
    int count = 0;
    for (const UnknownWord &unknown : checker->unknownWords(texts)) {
        if (seen.contains(unknown.word))
            continue;
        seen << unknown.word;
        if (++count > MaxWordsShown)
            continue;
        const QStringList better = checker->suggestions(unknown.word, 3);
        named << (better.isEmpty() ? unknown.word
                                   : interfaceMessage(language, QStringLiteral("OrtografiaSugerencias"),
                                                      QStringLiteral("%1 (¿%2?)"))
                                         .arg(unknown.word, better.join(QStringLiteral(", "))));
    }
    if (count > MaxWordsShown)
        named << QStringLiteral("…");
    QString text;
    if (count == 1)
        text = interfaceMessage(language, QStringLiteral("OrtografiaUna"), QStringLiteral("Palabra desconocida: %1"))
                   .arg(named.join(QString()));
    else if (count > 1)
        text = interfaceMessage(language, QStringLiteral("OrtografiaVarias"),
                                QStringLiteral("Palabras desconocidas: %1"))
                   .arg(named.join(QStringLiteral("; ")));
    show(text);
    emit checked();
}

void SpellingStatus::show(const QString &text, int timeoutMs)
{
    // Only what this object said is taken back; others' messages stay.
    if (text.isEmpty()) {
        if (!shown.isEmpty() && bar->currentMessage() == shown)
            bar->clearMessage();
    } else {
        bar->showMessage(text, timeoutMs);
    }
    shown = timeoutMs ? QString() : text;
}

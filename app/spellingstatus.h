#ifndef SPELLINGSTATUS_H
#define SPELLINGSTATUS_H

#include <QFutureWatcher>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QLineEdit;
class QStatusBar;
class SpellChecker;

// Checks the spelling of the given text fields and names the unknown words,
// with up to three corrections each, on the status bar. The dictionary of
// the language is read on a worker thread once, the first time the language
// is used, so neither the window's start nor its first render waits for it;
// the fields are checked when it is there. A check waits for a pause in the
// typing, because corrections cost tens of milliseconds a word and a half-
// typed word is no mistake yet.
class SpellingStatus : public QObject
{
    Q_OBJECT

public:
    SpellingStatus(QStatusBar *bar, const QList<QLineEdit *> &fields, QObject *parent);
    ~SpellingStatus() override;

    // The language of the dictionary, the phrase book and the messages.
    void setLanguage(const QString &code);
    // Begins, once the event loop runs, with the language last set.
    void start();

    // Whether the current language's dictionary is there to check with.
    bool isReady() const;
    // What the last check found, as shown; empty when all is well.
    QString message() const { return shown; }

    // The folder of the Hunspell dictionaries; empty switches spelling off
    // (only the benchmark does, to measure the start without it).
    static void setDictionaryFolder(const QString &folder);
    static QString dictionaryFolder();

signals:
    // After each check has shown its result.
    void checked();

private:
    void load(const QString &code);
    void loaded();
    void checkSoon();
    void check();
    void show(const QString &text, int timeoutMs = 0);

    QStatusBar *bar;
    QList<QLineEdit *> fields;
    QString code;
    QJsonObject language;
    bool started = false;
    QMap<QString, std::shared_ptr<SpellChecker>> checkers;
    QString loadingCode;
    QFutureWatcher<std::shared_ptr<SpellChecker>> loading;
    QTimer pause;
    QString shown;
};

#endif // SPELLINGSTATUS_H

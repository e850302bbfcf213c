#ifndef SPELLINGSTATUS_H
#define SPELLINGSTATUS_H

#include "core/ribboncheck.h"

#include <QFutureWatcher>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QLineEdit;
class QStatusBar;
class SpellChecker;

// Checks the spelling of the given text fields: the unknown words, with up
// to three corrections each, as problems of the ribbon's check. The
// dictionary of the language is read on a worker thread once, the first
// time the language is used, so neither the window's start nor its first
// render waits for it; the fields are checked when it is there. A check
// waits for a pause in the typing, because corrections cost tens of
// milliseconds a word and a half-typed word is no mistake yet.
class SpellingStatus : public QObject
{
    Q_OBJECT

public:
    // A missing dictionary is said once on the status bar.
    SpellingStatus(QStatusBar *bar, const QList<QLineEdit *> &fields, QObject *parent);
    ~SpellingStatus() override;

    // The language of the dictionary, the phrase book and the messages.
    void setLanguage(const QString &code);
    // Begins, once the event loop runs, with the language last set.
    void start();

    // Whether the current language's dictionary is there to check with.
    bool isReady() const;
    // What the last check found, if it checked these texts (those of the
    // fields, in order); nothing while they are being typed.
    QVector<RibbonProblem> problemsFor(const QStringList &texts) const;
    // The same for the fields as they read now.
    QVector<RibbonProblem> currentProblems() const;

    // The words of a text the current dictionary does not know, in order;
    // none while it is not there.
    QStringList unknownWords(const QString &text) const;

    // Words the shop has just taken (a saying kept in the phrase book),
    // accepted from now on in every language, with the fields checked again.
    void acceptWords(const QStringList &entries);
    // A word appended to the shop's palabras.txt in the working folder and
    // accepted; false, with the message on the status bar, when the file
    // cannot be written.
    bool addShopWord(const QString &word);

    // The folder of the Hunspell dictionaries; empty switches spelling off
    // (only the benchmark does, to measure the start without it).
    static void setDictionaryFolder(const QString &folder);
    static QString dictionaryFolder();

signals:
    // After each check, when problemsFor has its result.
    void checked();

private:
    void load(const QString &code);
    void loaded();
    void checkSoon();
    void check();

    QStatusBar *bar;
    QList<QLineEdit *> fields;
    QString code;
    bool started = false;
    QMap<QString, std::shared_ptr<SpellChecker>> checkers;
    QString loadingCode;
    QFutureWatcher<std::shared_ptr<SpellChecker>> loading;
    QTimer pause;
    QStringList checkedTexts;
    QString checkedCode;
    QVector<RibbonProblem> found;
    // Taken while running: a dictionary still being read gets them too.
    QStringList accepted;
};

#endif // SPELLINGSTATUS_H

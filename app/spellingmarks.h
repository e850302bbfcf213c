#ifndef SPELLINGMARKS_H
#define SPELLINGMARKS_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QLineEdit;
class QMenu;
class SpellingStatus;

// Underlines the unknown words of one of the spelling's fields, as its last
// check found them, and puts their corrections and "add to the shop's
// words" on the field's context menu. A line edit draws formats only for an
// input method's text: the underline goes in as the formats of an empty
// input method event, which costs no relayout of its own and leaves the
// text, the cursor and the undo history alone.
class SpellingMarks : public QObject
{
    Q_OBJECT

public:
    struct Mark
    {
        int start = 0;
        int length = 0;
        QString word;
        QStringList suggestions;
    };

    // The field is line 1 or 2 of the spelling's fields; the marks live as
    // long as the field, as its child.
    SpellingMarks(SpellingStatus *spelling, QLineEdit *field, int line, const QString &languageCode);

    void setLanguage(const QString &code) { languageCode = code; }
    // The words underlined now; none while the text is being typed.
    const QVector<Mark> &marks() const { return shown; }

    // The field's own context menu with, for an underlined word at the
    // position, its corrections and the shop's list above; the caller owns it.
    QMenu *menuAt(int position);

signals:
    // Just before a correction replaces the word, so that it can be kept as
    // one step of its own.
    void correcting();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void clear();
    void draw();
    void correct(const Mark &mark, const QString &correction);

    SpellingStatus *spelling;
    QLineEdit *field;
    int line;
    QString languageCode;
    QVector<Mark> shown;
    // An input method's own events set the formats too: none is sent while
    // it composes, and the marks go back once it is done.
    bool composing = false;
    bool sending = false;
};

#endif // SPELLINGMARKS_H

/*
 * Shows a field's unknown words as wavy underlines and offers corrections on its context menu. A
 * finished check runs refresh(), which turns the problem list into marks with positions, and
 * draw() sends them to the field. An edit clears the marks at once, so they return only with a
 * later check. Choosing a correction is itself such an edit, while adding a word goes through
 * SpellingStatus, which checks again.
 */
#include "app/spellingmarks.h"

#include "app/spellingstatus.h"
#include "core/languagefile.h"
#include "spell/spellchecker.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTextCharFormat>
#include <QTimer>

SpellingMarks::SpellingMarks(SpellingStatus *spelling, QLineEdit *field, int line, const QString &languageCode)
    : QObject(field)
    , spelling(spelling)
    , field(field)
    , line(line)
    , languageCode(languageCode)
{
    field->installEventFilter(this);
    connect(spelling, &SpellingStatus::checked, this, &SpellingMarks::refresh);
    // The marks stand at positions of the old text: off until the next check.
    connect(field, &QLineEdit::textChanged, this, &SpellingMarks::clear);
}

// A problem carries the word but no position, so the text is split again and a word standing twice
// gets two marks.
void SpellingMarks::refresh()
{
    QHash<QString, QStringList> unknown;
    for (const RibbonProblem &p : spelling->currentProblems()) {
        if (p.kind == RibbonProblemKind::UnknownWord && p.number == line)
            unknown.insert(p.subject, p.suggestions);
    }
    QVector<Mark> now;
    if (!unknown.isEmpty()) {
        for (const TextWord &w : wordsToCheck(field->text())) {
            const auto found = unknown.constFind(w.word);
            if (found != unknown.constEnd())
                now.append({w.position, int(w.word.size()), w.word, *found});
        }
    }
    // With marks still shown and none found, drawing goes on, because the empty format list is
    // what removes the old underline.
    if (now.isEmpty() && shown.isEmpty())
        return;
    shown = now;
    draw();
}

void SpellingMarks::clear()
{
    if (shown.isEmpty())
        return;
    shown.clear();
    draw();
}

void SpellingMarks::draw()
{
    // An event with an empty preedit string would wipe out the half-composed text; the marks stay
    // in shown until eventFilter draws them.
    if (composing)
        return;
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wavy.setUnderlineColor(Qt::red);
    QList<QInputMethodEvent::Attribute> formats;
    // The edit takes the formats' starts from its cursor.
    const int cursor = field->cursorPosition();
    // A word at 10 with the cursor at 14 goes in as -4, and the edit adds 14 again.
    for (const Mark &m : qAsConst(shown))
        formats.append({QInputMethodEvent::TextFormat, m.start - cursor, m.length, wavy});
    QInputMethodEvent event(QString(), formats);
    // sendEvent runs eventFilter before it returns. Without the flag, this event's empty preedit
    // would look like the end of a composition and schedule another draw, without end.
    sending = true;
    QCoreApplication::sendEvent(field, &event);
    sending = false;
}

QMenu *SpellingMarks::menuAt(int position)
{
    QMenu *menu = field->createStandardContextMenu();
    const Mark *mark = nullptr;
    for (const Mark &m : qAsConst(shown)) {
        // Both ends count, since a cursor position lies between characters: a word at 4 of length
        // 5 answers to 4 through 9.
        if (position >= m.start && position <= m.start + m.length)
            mark = &m;
    }
    if (!mark)
        return menu;
    const QJsonObject language = readLanguageFile(languageCode);
    QAction *first = menu->actions().value(0);
    QList<QAction *> added;
    for (const QString &s : mark->suggestions) {
        auto *a = new QAction(s, menu);
        // The mark is copied because mark points into shown, which a check may replace while the
        // menu is open.
        connect(a, &QAction::triggered, this, [this, m = *mark, s] { correct(m, s); });
        added << a;
    }
    if (mark->suggestions.isEmpty()) {
        auto *none = new QAction(interfaceMessage(language, QStringLiteral("OrtografiaSinSugerencias"),
                                                  QStringLiteral("(sin sugerencias)")),
                                 menu);
        none->setEnabled(false);
        added << none;
    }
    auto *keep = new QAction(interfaceMessage(language, QStringLiteral("OrtografiaAnadirPalabra"),
                                              QStringLiteral("Añadir «%1» a las palabras de la tienda"))
                                 .arg(mark->word),
                             menu);
    connect(keep, &QAction::triggered, this, [this, word = mark->word] { spelling->addShopWord(word); });
    added << keep;
    menu->insertActions(first, added);
    menu->insertSeparator(first);
    return menu;
}

void SpellingMarks::correct(const Mark &mark, const QString &correction)
{
    // The menu held the text still; checked anyway, as the word is replaced
    // by position.
    if (field->text().mid(mark.start, mark.length) != mark.word || field->isReadOnly())
        return;
    emit correcting();
    // Through the edit's own undo history, as typed: one text change.
    field->setSelection(mark.start, mark.length);
    // Inserting replaces the selection; the resulting textChanged empties shown, so the mark is
    // not to be used through shown afterwards.
    field->insert(correction);
}

bool SpellingMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field && event->type() == QEvent::ContextMenu) {
        auto *e = static_cast<QContextMenuEvent *>(event);
        QMenu *menu = menuAt(field->cursorPositionAt(e->pos()));
        // popup() returns while the menu is still open, so the menu has to delete itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPos());
        return true;
    }
    if (watched == field && event->type() == QEvent::InputMethod && !sending) {
        composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        // After the event has cleared the marks; a committed text changes
        // the text instead, and the next check marks it.
        if (!composing && !shown.isEmpty())
            QTimer::singleShot(0, this, &SpellingMarks::draw);
    }
    return QObject::eventFilter(watched, event);
}

#include "app/phrasecompleter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

PhraseCompleter::PhraseCompleter(QLineEdit *edit)
    : QObject(edit)
    , edit(edit)
    , completer(new QCompleter(this))
    , offered(new QStringListModel(this))
{
    // Not the line edit's own completer: that one writes every highlighted
    // saying into the text, and so redraws at each arrow key.
    completer->setModel(offered);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setMaxVisibleItems(8);
    completer->setWidget(edit);
    completer->popup()->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, &PhraseCompleter::offer);
    connect(completer, QOverload<const QString &>::of(&QCompleter::activated), this, &PhraseCompleter::choose);
}

void PhraseCompleter::setBook(const PhraseBook &book)
{
    sayings = book;
    offered->setStringList({});
    completer->popup()->hide();
}

QAbstractItemView *PhraseCompleter::popup() const
{
    return completer->popup();
}

void PhraseCompleter::offer(const QString &typed)
{
    if (choosing)
        return;
    offered->setStringList(sayings.matches(typed, 20));
    if (offered->rowCount() == 0) {
        completer->popup()->hide();
        return;
    }
    completer->complete();
}

void PhraseCompleter::choose(const QString &saying)
{
    if (saying.isEmpty() || saying == edit->text())
        return;
    choosing = true;
    // One replacement through the edit's own undo history: a single text
    // change, as the last keystroke of the saying would give.
    edit->selectAll();
    edit->insert(saying);
    choosing = false;
}

bool PhraseCompleter::eventFilter(QObject *watched, QEvent *event)
{
    // The completer would take the first saying on Enter even when none is
    // highlighted; the user who did not pick one gets the line edit's Enter.
    if (watched == completer->popup() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && completer->popup()->selectionModel()->selectedIndexes().isEmpty()) {
            completer->popup()->hide();
            QCoreApplication::sendEvent(edit, event);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

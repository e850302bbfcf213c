#ifndef PHRASECOMPLETER_H
#define PHRASECOMPLETER_H

#include "core/phrasebook.h"

#include <QObject>

class QAbstractItemView;
class QCompleter;
class QLineEdit;
class QStringListModel;

// Offers a phrase book's sayings under a line edit as the user types, to be
// chosen with the arrow keys and Enter or with the mouse. Choosing one puts
// it in place of the text with one edit, as if it had been typed to the end:
// one text change, the cursor at the end, undo back to what was typed.
// Nothing else of the line edit changes: a text set by the program opens
// nothing, highlighting a saying leaves the text alone, and Enter with no
// saying highlighted closes the list and goes on to the line edit.
class PhraseCompleter : public QObject
{
    Q_OBJECT

public:
    // Lives as long as the line edit, as its child.
    explicit PhraseCompleter(QLineEdit *edit);

    void setBook(const PhraseBook &book);
    const PhraseBook &book() const { return sayings; }

    // The list of sayings on offer, for tests: visible while open.
    QAbstractItemView *popup() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void offer(const QString &typed);
    void choose(const QString &saying);

    QLineEdit *edit;
    QCompleter *completer;
    QStringListModel *offered;
    PhraseBook sayings;
    bool choosing = false;
};

#endif // PHRASECOMPLETER_H

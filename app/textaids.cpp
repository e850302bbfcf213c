#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/phrasecompleter.h"
#include "app/spellingstatus.h"
#include "core/languagefile.h"
#include "core/phrasebook.h"

#include <QDir>
#include <QFileInfo>

void MainWindow::useTextAids(const QString &code)
{
    // Read at each language change, so a book the shop has just edited is
    // taken by switching the language.
    const QString path = phraseBookPath(QDir::currentPath(), code);
    const BookLines lines = readBookFile(path);
    const PhraseBook book(lines.entries);
    phrases1->setBook(book);
    phrases2->setBook(book);
    spelling->setLanguage(code);

    // The shop edits the book by hand: a line saved in another encoding is
    // left out, and said, rather than offered garbled.
    if (!lines.problems.empty()) {
        const QJsonObject language = readLanguageFile(code);
        const BookLineProblem &first = lines.problems.front();
        const QString name = QFileInfo(path).fileName();
        const QString text = first.line > 0
                ? interfaceMessage(language, QStringLiteral("FrasesLineaOmitida"),
                                   QStringLiteral("%1:%2: la línea no es texto UTF-8 y no se ofrece"))
                      .arg(name, QString::number(first.line))
                : interfaceMessage(language, QStringLiteral("FrasesIlegible"),
                                   QStringLiteral("%1: no se puede leer el libro de frases"))
                      .arg(name);
        statusBar()->showMessage(text, 15000);
    }
}

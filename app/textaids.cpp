#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/phrasecompleter.h"
#include "app/spellingstatus.h"
#include "core/phrasebook.h"

#include <QDir>

void MainWindow::useTextAids(const QString &code)
{
    // Read at each language change, so a book the shop has just edited is
    // taken by switching the language.
    const PhraseBook book(readBookFile(phraseBookPath(QDir::currentPath(), code)).entries);
    phrases1->setBook(book);
    phrases2->setBook(book);
    spelling->setLanguage(code);
}

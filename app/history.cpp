/*
 * Sends designs to the history on printing, and on replacement or closing when they differ from
 * designAsKept. A repeat of the last entry is skipped, but printing A, B, A passes on all three.
 */
#include "app/mainwindow.h"

#include "core/designhistory.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>

void MainWindow::keepDesignInHistory(const Design &design)
{
    // Printing the same design again, or replacing the design just printed,
    // adds nothing new.
    if (hasHistoryEntry && design == lastHistoryEntry)
        return;
    const QString folder = designHistoryFolder(prjPath, QDir::currentPath());
    if (addToDesignHistory(folder, design, QDateTime::currentDateTime()).isEmpty())
        return;
    // Set only after a non-empty result, so a design that was not added is tried again next time.
    lastHistoryEntry = design;
    hasHistoryEntry = true;
}

void MainWindow::keepReplacedDesign()
{
    const Design design = formDesign();
    if (design != designAsKept)
        keepDesignInHistory(design);
}

void MainWindow::keepPrintedDesign()
{
    keepDesignInHistory(formDesign());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    keepReplacedDesign();
    QMainWindow::closeEvent(event);
}

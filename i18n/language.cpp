#include "app/mainwindow.h"

// Filled in by the language work.
void MainWindow::applyLanguage(const QString &)
{
}

void MainWindow::on_Languages_currentIndexChanged(int index)
{
    if (index == 0)
        applyLanguage(QStringLiteral("es"));
    else if (index == 1)
        applyLanguage(QStringLiteral("en"));
}

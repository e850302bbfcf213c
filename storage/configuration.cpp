#include "app/mainwindow.h"

// Filled in by the configuration work.
void MainWindow::loadConfiguration()
{
}

void MainWindow::saveAppConfiguration()
{
}

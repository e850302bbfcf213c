#include "app/mainwindow.h"

// Filled in by the settings dialog work.
void MainWindow::on_Configuracin_clicked()
{
}

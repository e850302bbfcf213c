#include "app/mainwindow.h"

// Filled in by the printing work.
void MainWindow::on_Imprimir_clicked()
{
}

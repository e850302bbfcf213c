#include "app/mainwindow.h"

// Filled in by the picture choice work.
void MainWindow::on_IImagen1_clicked()
{
}

void MainWindow::on_IImagen2_clicked()
{
}

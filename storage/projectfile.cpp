#include "app/mainwindow.h"

#include <QDir>

// Filled in by the project files work.
void MainWindow::loadProject(const QString &)
{
    renderRibbon(nullptr);
}

void MainWindow::saveProject(const QString &)
{
}

void MainWindow::on_Nuevo_clicked()
{
    loadProject(QDir::currentPath() + QStringLiteral("/Tesvalun.cnf"));
}

void MainWindow::on_Abrir_clicked()
{
}

void MainWindow::on_Guardar_clicked()
{
}

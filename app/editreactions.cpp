/*
 * Recomposes the ribbon preview whenever a control of the form changes. setupUi connects the slots
 * by their names, made of on, the control and its signal, so renaming a control without its slot
 * still compiles but the slot no longer fires. Apart from the two font slots, they ignore the
 * value received, because the render reads the design from the form.
 */
#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include <QFont>

// Every edit recomposes the preview at once. The font lists also show the
// chosen family in their line edit; the renderer reads it from the list.

void MainWindow::on_Fuente1_currentIndexChanged(const QString &family)
{
    // Given a bare family name, fromString changes only the family, so starting from the field's
    // own font keeps its size and style.
    QFont font = ui->Texto1->font();
    font.fromString(family);
    ui->Texto1->setFont(font);
    renderRibbon(nullptr);
}

// While the constructor fills the lists, the first family renders through Fuente1 with Fuente2
// still empty, so a render must cope with a list without a current entry.
void MainWindow::on_Fuente2_currentIndexChanged(const QString &family)
{
    QFont font = ui->Texto2->font();
    font.fromString(family);
    ui->Texto2->setFont(font);
    renderRibbon(nullptr);
}

// Fires for text set by code too, not just for typing.
void MainWindow::on_Texto1_textChanged(const QString &) { renderRibbon(nullptr); }
void MainWindow::on_Texto2_textChanged(const QString &) { renderRibbon(nullptr); }
void MainWindow::on_Bold1_stateChanged(int) { renderRibbon(nullptr); }
void MainWindow::on_Italic1_stateChanged(int) { renderRibbon(nullptr); }
void MainWindow::on_Mayus1_stateChanged(int) { renderRibbon(nullptr); }
void MainWindow::on_Bold2_stateChanged(int) { renderRibbon(nullptr); }
void MainWindow::on_Italic2_stateChanged(int) { renderRibbon(nullptr); }
void MainWindow::on_Mayus2_stateChanged(int) { renderRibbon(nullptr); }
// With keyboard tracking on, the spin box default, typing 150 can render at 1, 15 and 150.
void MainWindow::on_LAltura1_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_LAltura2_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_LAjuste1_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_LAjuste2_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_Posicion1_currentTextChanged(const QString &) { renderRibbon(nullptr); }
// Refilling a list that shows position 2 renders three times: clear gives -1, the first item
// appended gives 0, and setCurrentIndex restores 2.
void MainWindow::on_Posicion2_currentIndexChanged(const QString &) { renderRibbon(nullptr); }
// Orientacion answers both of its index signals, so one change renders twice.
void MainWindow::on_Orientacion_currentIndexChanged(int) { renderRibbon(nullptr); }
void MainWindow::on_Orientacion_currentIndexChanged(const QString &) { renderRibbon(nullptr); }
void MainWindow::on_CLargo_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_CAlto_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_CCenefa_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_CTotal_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_IMGD_stateChanged(int) { renderRibbon(nullptr); }
void MainWindow::on_IMGT_stateChanged(int) { renderRibbon(nullptr); }
void MainWindow::on_IAltura1_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_IAltura2_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_IEspacio1_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_IEspacio2_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_IAjuste1_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_IAjuste2_valueChanged(double) { renderRibbon(nullptr); }
void MainWindow::on_ISituacion1_currentIndexChanged(const QString &) { renderRibbon(nullptr); }
void MainWindow::on_ISituacion2_currentIndexChanged(const QString &) { renderRibbon(nullptr); }
void MainWindow::on_IOrientacion1_currentIndexChanged(const QString &) { renderRibbon(nullptr); }
void MainWindow::on_IOrientacion2_currentIndexChanged(const QString &) { renderRibbon(nullptr); }

/*
 * Lets tests reach into the window's ui object, to read the picture it shows and to put its seven
 * lists on their first entries.
 */
#ifndef WINDOWHELPERS_H
#define WINDOWHELPERS_H

#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include <QPixmap>

inline QPixmap shownPixmap(const MainWindow &w)
{
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    return w.ui->ShowRender->pixmap(Qt::ReturnByValue);
#else
    // Older Qt returns a pointer, null when no pixmap is set.
    return w.ui->ShowRender->pixmap() ? *w.ui->ShowRender->pixmap() : QPixmap();
#endif
}

inline QList<QComboBox *> choiceLists(const MainWindow &w)
{
    return {w.ui->Orientacion, w.ui->IOrientacion1, w.ui->IOrientacion2, w.ui->Posicion1,
            w.ui->Posicion2, w.ui->ISituacion1, w.ui->ISituacion2};
}

inline void chooseFirstItems(MainWindow &w)
{
    for (QComboBox *list : choiceLists(w))
        list->setCurrentIndex(0);
}

#endif // WINDOWHELPERS_H

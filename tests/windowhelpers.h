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
    return w.ui->ShowRender->pixmap() ? *w.ui->ShowRender->pixmap() : QPixmap();
#endif
}

inline QList<QComboBox *> choiceLists(const MainWindow &w)
{
    return {w.ui->Orientacion, w.ui->IOrientacion1, w.ui->IOrientacion2, w.ui->Posicion1,
            w.ui->Posicion2, w.ui->ISituacion1, w.ui->ISituacion2};
}

// Without a language file in the working folder the choice lists hold items
// with empty texts; tests that place things want each on its first item.
inline void chooseFirstItems(MainWindow &w)
{
    for (QComboBox *list : choiceLists(w)) {
        if (list->count() == 0)
            list->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
        list->setCurrentIndex(0);
    }
}

#endif // WINDOWHELPERS_H

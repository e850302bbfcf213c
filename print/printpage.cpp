#include "print/printpage.h"

#include <QPageSize>
#include <QPrinter>

void setUpRibbonPage(QPrinter &printer, const RibbonPage &page)
{
    // The Qt 5.12 calls; later versions keep them as wrappers of the page
    // layout ones.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    printer.setPaperSize(QSizeF(page.widthMm, page.heightMm), QPrinter::Millimeter);
    QT_WARNING_POP
    // setPaperSize() snaps a size within 3 points of a standard one to it,
    // so 211 x 297 mm would print on A4; the ribbon's paper is its own.
    printer.setPageSize(QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter, QString(),
                                  QPageSize::ExactMatch));
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    printer.setFullPage(true);
    printer.setPageMargins(5, 5, 5, 5, QPrinter::Millimeter);
    printer.setOrientation(QPrinter::Landscape);
    QT_WARNING_POP
}

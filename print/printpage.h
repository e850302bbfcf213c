#ifndef PRINTPAGE_H
#define PRINTPAGE_H

#include "core/pagesetup.h"

class QPrinter;

// Paper size, full page, 5 mm margins, landscape.
void setUpRibbonPage(QPrinter &printer, const RibbonPage &page);

#endif // PRINTPAGE_H

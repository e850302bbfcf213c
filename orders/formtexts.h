#ifndef FORMTEXTS_H
#define FORMTEXTS_H

#include "core/languagefile.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QWidget>

// The orders program's forms take their texts from the language file by
// object name: the key is prefix + the widget's name. A key the file lacks
// leaves the form's own text.
inline void applyFormTexts(QWidget *form, const QJsonObject &language, const QString &prefix)
{
    const auto widgets = form->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const QString value = languageText(language, prefix + w->objectName());
        if (value.isEmpty())
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(value);
        else if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(value);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            g->setTitle(value);
    }
}

#endif // FORMTEXTS_H

/*
 * Turns comma and point into the locale's decimal separator before QDoubleSpinBox checks, reads or
 * repairs the text, and keeps the box's locale refusing group separators.
 */
#include "app/measurebox.h"

#include <QEvent>
#include <QLocale>

MeasureBox::MeasureBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    rejectGroupSeparators();
}

void MeasureBox::rejectGroupSeparators()
{
    QLocale l = locale();
    // setLocale raises LocaleChange, which leads back here through changeEvent; this check ends
    // the recursion.
    if (l.numberOptions() & QLocale::RejectGroupSeparator)
        return;
    l.setNumberOptions(l.numberOptions() | QLocale::RejectGroupSeparator);
    setLocale(l);
}

void MeasureBox::changeEvent(QEvent *event)
{
    // A locale set from outside would bring group separators back.
    if (event->type() == QEvent::LocaleChange)
        rejectGroupSeparators();
    QDoubleSpinBox::changeEvent(event);
}

QString MeasureBox::withLocaleDecimalPoint(QString text) const
{
    // In a comma locale 1.5 becomes 1,5. One character replaces one, so the cursor position given
    // to validate still fits the text.
    const QChar point = locale().decimalPoint();
    for (QChar &c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            c = point;
    }
    return text;
}

QValidator::State MeasureBox::validate(QString &input, int &pos) const
{
    // In place, so the box shows the separator it reads.
    input = withLocaleDecimalPoint(input);
    return QDoubleSpinBox::validate(input, pos);
}

double MeasureBox::valueFromText(const QString &text) const
{
    return QDoubleSpinBox::valueFromText(withLocaleDecimalPoint(text));
}

void MeasureBox::fixup(QString &input) const
{
    input = withLocaleDecimalPoint(input);
    QDoubleSpinBox::fixup(input);
}

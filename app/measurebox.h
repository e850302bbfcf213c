#ifndef MEASUREBOX_H
#define MEASUREBOX_H

#include <QDoubleSpinBox>

// A spin box for centimetres that takes both ',' and '.' as the decimal
// separator, whatever the system's locale, and never a group separator: in
// an English or C locale "150,5" would otherwise read as 1505.
//
// No Q_OBJECT of its own, so the form still meets it as a QDoubleSpinBox.
class MeasureBox : public QDoubleSpinBox
{
public:
    explicit MeasureBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    void fixup(QString &input) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rejectGroupSeparators();
    QString withLocaleDecimalPoint(QString text) const;
};

#endif // MEASUREBOX_H

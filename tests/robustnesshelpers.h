#ifndef ROBUSTNESSHELPERS_H
#define ROBUSTNESSHELPERS_H

// Shared by the robustness, interrupted-write and long-day tests.

#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/ribbonpainter.h"

#include "storagetesthelpers.h"
#include "windowhelpers.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QVariantMap>

// Sanitizer builds keep freed memory in quarantine, so resident sizes there
// say nothing about what the program itself holds.
#if defined(__SANITIZE_ADDRESS__)
#define TESVALUN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESVALUN_UNDER_ASAN 1
#endif
#endif
#ifndef TESVALUN_UNDER_ASAN
#define TESVALUN_UNDER_ASAN 0
#endif

// A border picture far smaller than any strip, so that every strip needs a
// great many tiles.
inline QImage tinyBorder()
{
    QImage border(3, 2, QImage::Format_RGB32);
    border.fill(Qt::white);
    border.setPixel(1, 0, qRgb(200, 30, 30));
    border.setPixel(0, 1, qRgb(200, 30, 30));
    return border;
}

// The working folder of a run: the shipped language files and default
// project, the tiny border picture and the two default folders.
inline bool prepareRibbonFolder(const WorkFolder &folder)
{
    return folder.isValid() && folder.copy(shippedPath(QStringLiteral("es.lng")), QStringLiteral("es.lng"))
            && folder.copy(shippedPath(QStringLiteral("en.lng")), QStringLiteral("en.lng"))
            && folder.copy(shippedPath(QStringLiteral("Tesvalun.cnf")), QStringLiteral("Tesvalun.cnf"))
            && tinyBorder().save(folder.file(QStringLiteral("cenefa.png")), "PNG")
            && folder.makeFolder(QStringLiteral("imagenes")) && folder.makeFolder(QStringLiteral("proyectos"));
}

// What every render leaves behind, as a description of the first fault found
// (empty when there is none): a canvas exactly of the laid-out size when it
// fits the limit and a null one otherwise, and a preview that fits its label
// and is empty exactly when there is no canvas.
inline QString renderFault(const MainWindow &w)
{
    if (!w.ribbonImage)
        return QStringLiteral("no canvas after a render");
    const QImage &canvas = *w.ribbonImage;
    const QPixmap shown = shownPixmap(w);
    const QString size = QStringLiteral(" (laid out %1 x %2)").arg(w.ribbonWidthPx).arg(w.ribbonHeightPx);
    if (canvasFits(w.ribbonWidthPx, w.ribbonHeightPx)) {
        if (canvas.size() != QSize(w.ribbonWidthPx, w.ribbonHeightPx))
            return QStringLiteral("canvas of %1 x %2").arg(canvas.width()).arg(canvas.height()) + size;
        if (canvas.format() != QImage::Format_Mono || canvas.colorCount() != 2)
            return QStringLiteral("canvas not two-colour") + size;
        if (shown.isNull() && !w.ui->ShowRender->size().isEmpty())
            return QStringLiteral("empty preview of a ribbon that fits") + size;
        if (shown.width() > w.ui->ShowRender->width() || shown.height() > w.ui->ShowRender->height())
            return QStringLiteral("preview larger than its label") + size;
    } else {
        if (!canvas.isNull())
            return QStringLiteral("canvas past the limit") + size;
        if (!shown.isNull())
            return QStringLiteral("preview shown without a canvas") + size;
    }
    return QString();
}

// Sets controls by object name: measures take a double, lists an index,
// switches a bool, line edits a string; "image1", "image2", "pixelRate",
// "pixelRateH" and "maxDriver" set the window's members.
inline void applyDesign(MainWindow &w, const QVariantMap &design)
{
    for (auto it = design.cbegin(); it != design.cend(); ++it) {
        const QString &name = it.key();
        const QVariant &value = it.value();
        if (name == QLatin1String("image1"))
            w.image1Path = value.toString();
        else if (name == QLatin1String("image2"))
            w.image2Path = value.toString();
        else if (name == QLatin1String("pixelRate"))
            w.pixelRate = value.toDouble();
        else if (name == QLatin1String("pixelRateH"))
            w.pixelRateH = value.toDouble();
        else if (name == QLatin1String("maxDriver"))
            w.maxDriver = value.toInt();
        else if (auto *box = w.findChild<QDoubleSpinBox *>(name))
            box->setValue(value.toDouble());
        else if (auto *list = w.findChild<QComboBox *>(name))
            list->setCurrentIndex(value.toInt());
        else if (auto *check = w.findChild<QCheckBox *>(name))
            check->setChecked(value.toBool());
        else if (auto *edit = w.findChild<QLineEdit *>(name))
            edit->setText(value.toString());
        else
            qFatal("applyDesign: no control named %s", qPrintable(name));
    }
}

// Resident and peak resident size of this process in KiB (0 when unknown).
inline qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QRegularExpression line(QStringLiteral("^%1:\\s*(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}
inline qint64 residentKiB() { return statusKiB("VmRSS"); }
inline qint64 peakResidentKiB() { return statusKiB("VmHWM"); }

// Starts a new peak measurement (Linux: "5" into clear_refs resets VmHWM).
inline bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

#endif // ROBUSTNESSHELPERS_H

// Random design values into a full preview render and a printer render on an
// image painter: every measure anywhere in its spin box's range, any list
// index including -1 and past the end, texts of any length and any UTF-16,
// pictures of odd sizes, forged headers and corrupt bytes, for both blocks
// and for the border picture.

#include "fuzz/fuzzsupport.h"

#include "app/mainwindow.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QtEndian>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

const char *const Measures[] = {
    "CLargo", "CAlto", "CCenefa", "CTotal", "LAltura1", "LAjuste1", "LAltura2", "LAjuste2",
    "IAltura1", "IEspacio1", "IAjuste1", "IAltura2", "IEspacio2", "IAjuste2",
};
const char *const Lists[] = {
    "Orientacion", "Posicion1", "Posicion2", "ISituacion1", "ISituacion2", "IOrientacion1", "IOrientacion2",
};
const char *const FontLists[] = {"Fuente1", "Fuente2"};
// A few typefaces rather than every installed one: each new family costs a
// font match per point size, which would slow the run to a crawl.
const char *const Typefaces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
const char *const Switches[] = {"Bold1", "Italic1", "Mayus1", "Bold2", "Italic2", "Mayus2", "IMGD", "IMGT"};
const char *const Texts[] = {"Texto1", "Texto2"};

template <class T>
T *widget(MainWindow &w, const char *name)
{
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    FUZZ_CHECK(found != nullptr);
    return found;
}

double measure(FuzzedDataProvider &in, const QDoubleSpinBox *box)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return in.PickValueInArray({0.0, 0.01, -0.01, 1.0, -1.0, 99.99, -99.0, 1e25, -1e21, 1e9, -1e9,
                                    10000.0, 58037.84, 2147483647.0 / 37, -2147483648.0 / 37, 1e300, -1e300});
    case 1:
        return in.ConsumeFloatingPointInRange(box->minimum(), box->maximum());
    case 2:
        return in.ConsumeFloatingPointInRange(-50.0, 400.0);
    default:
        return in.ConsumeIntegralInRange(-100, 3000) / 10.0;
    }
}

// Any run of UTF-16 code units (lone surrogates included), or UTF-8 and
// Latin-1 readings of the bytes, repeated to any length up to beyond the
// line edits' 32767 characters.
QString text(FuzzedDataProvider &in)
{
    const int kind = in.ConsumeIntegralInRange(0, 2);
    const int length = in.ConsumeBool() ? -1 : in.ConsumeIntegralInRange(0, 40000);
    const std::string bytes = in.ConsumeRandomLengthString(64);
    QString unit;
    switch (kind) {
    case 0:
        unit = QString::fromUtf8(bytes.data(), int(bytes.size()));
        break;
    case 1:
        unit.resize(int(bytes.size() / 2));
        std::memcpy(unit.data(), bytes.data(), size_t(unit.size()) * 2);
        break;
    default:
        unit = QString::fromLatin1(bytes.data(), int(bytes.size()));
        break;
    }
    if (length < 0 || unit.isEmpty())
        return unit;
    QString out;
    out.reserve(length);
    while (out.size() < length)
        out += unit;
    out.truncate(length);
    return out;
}

int side(FuzzedDataProvider &in)
{
    if (in.ConsumeBool())
        return in.PickValueInArray({1, 2, 3, 7, 255, 1000, 5000});
    return in.ConsumeIntegralInRange(1, 400);
}

// A well-formed picture of an odd size in one of the formats the toolkit
// writes, then maybe damaged.
QByteArray generatedPicture(FuzzedDataProvider &in)
{
    const int width = side(in);
    const int height = side(in);
    QImage image(width, height, in.ConsumeBool() ? QImage::Format_ARGB32 : QImage::Format_Mono);
    image.fill(0);
    {
        QPainter p(&image);
        p.setPen(QColor::fromRgba(in.ConsumeIntegral<uint32_t>()));
        p.drawLine(0, 0, width - 1, height - 1);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, in.PickValueInArray({"PNG", "BMP", "JPG", "PPM", "XPM", "XBM", "ICO"}));
    buffer.close();
    const int damages = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < damages && !bytes.isEmpty(); ++i)
        bytes[in.ConsumeIntegralInRange(0, bytes.size() - 1)] = char(in.ConsumeIntegral<uint8_t>());
    if (in.ConsumeBool() && !bytes.isEmpty())
        bytes.truncate(in.ConsumeIntegralInRange(0, bytes.size()));
    return bytes;
}

// A bitmap header claiming any size (0 x N, negative, huge) over a few bytes
// of pixels.
QByteArray forgedBitmap(FuzzedDataProvider &in)
{
    QByteArray bytes(54, '\0');
    auto put32 = [&bytes](int at, qint32 v) { qToLittleEndian(v, bytes.data() + at); };
    auto put16 = [&bytes](int at, qint16 v) { qToLittleEndian(v, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    const std::string pixels = in.ConsumeRandomLengthString(256);
    put32(2, qint32(54 + pixels.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, in.ConsumeBool() ? in.PickValueInArray({0, 1, -1, 65535, 1 << 20}) : in.ConsumeIntegral<qint32>());
    put32(22, in.ConsumeBool() ? in.PickValueInArray({0, 1, -1, 65535, 1 << 20}) : in.ConsumeIntegral<qint32>());
    put16(26, 1);
    put16(28, in.PickValueInArray<qint16>({1, 4, 8, 16, 24, 32}));
    bytes.append(pixels.data(), int(pixels.size()));
    return bytes;
}

QByteArray svgPicture(FuzzedDataProvider &in)
{
    const QByteArray width = QByteArray::number(in.PickValueInArray({0.0, 1.0, 0.5, 1e9, -5.0, 8000.0, 300.0}));
    const QByteArray height = QByteArray::number(in.ConsumeFloatingPointInRange(-10.0, 10000.0));
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height
            + "\"><rect x=\"0\" y=\"0\" width=\"5\" height=\"5\" fill=\"red\"/></svg>";
}

// Writes a picture file for the block (or the border) and returns the path
// to give it: sometimes empty, missing or a folder.
QString picture(FuzzedDataProvider &in, const QString &name)
{
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: {
        const std::string raw = in.ConsumeRandomLengthString(1024);
        return fuzz::writeFile(name, QByteArray(raw.data(), int(raw.size())));
    }
    case 1:
        return fuzz::writeFile(name, generatedPicture(in));
    case 2:
        return fuzz::writeFile(name, forgedBitmap(in));
    case 3:
        return fuzz::writeFile(name, svgPicture(in));
    case 4:
        fuzz::removeFile(name);
        return in.ConsumeBool() ? QString() : fuzz::workingFolder() + QLatin1Char('/') + name;
    default:
        return fuzz::workingFolder();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::InWorkingFolder here;
    MainWindow &w = fuzz::window();
    FuzzedDataProvider in(data, size);

    {
        // One render after all values are in, rather than one per value.
        std::vector<QSignalBlocker> quiet;
        for (QObject *child : w.findChildren<QWidget *>())
            quiet.emplace_back(child);

        for (const char *name : Measures) {
            auto *box = widget<QDoubleSpinBox>(w, name);
            box->setValue(measure(in, box));
        }
        for (const char *name : Lists) {
            auto *list = widget<QComboBox>(w, name);
            list->setCurrentIndex(in.ConsumeIntegralInRange(-1, list->count()));
        }
        for (const char *name : FontLists) {
            auto *list = widget<QComboBox>(w, name);
            const int pick = in.ConsumeIntegralInRange(-1, int(std::size(Typefaces)) + 1);
            if (pick < int(std::size(Typefaces)) && pick >= 0)
                list->setCurrentIndex(list->findText(QLatin1String(Typefaces[pick])));
            else
                list->setCurrentIndex(pick < 0 ? -1 : list->count() - 1);
        }
        for (const char *name : Switches)
            widget<QCheckBox>(w, name)->setCheckState(
                    in.PickValueInArray({Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}));
        for (const char *name : Texts)
            widget<QLineEdit>(w, name)->setText(text(in));

        w.image1Path = picture(in, QStringLiteral("picture1"));
        w.image2Path = picture(in, QStringLiteral("picture2"));
        const QString border = picture(in, QStringLiteral("cenefa.png"));
        if (border != fuzz::workingFolder() + QStringLiteral("/cenefa.png"))
            fuzz::removeFile(QStringLiteral("cenefa.png"));

        if (in.ConsumeBool()) {
            w.pixelRate = in.PickValueInArray({3.7, 1.0, 0.001, 1e-300, -1.0, -3.7, 40.0, 1e9, 1e300, -1e300});
            w.pixelRateH = in.PickValueInArray({3.7, 1.0, 0.001, 1e-300, -1.0, -3.7, 40.0, 1e9, 1e300, -1e300});
        } else {
            w.pixelRate = w.pixelRateH = 3.7;
        }
        w.maxDriver = in.ConsumeBool() ? in.ConsumeIntegral<int>() : 1000;
    }

    w.renderRibbon(nullptr);
    fuzz::checkRender(w);

    QImage page(320, 160, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    w.renderRibbon(&painter);
    FUZZ_CHECK(!painter.isActive());
    fuzz::checkRender(w);

    fuzz::settle();
    return 0;
}

// A random design value, taken as the form would take it or not, laid out
// without drawing: the geometry's invariants hold for any measure, rate,
// list index, text and picture size.

#include "fuzz/corefuzz.h"

#include "core/design.h"
#include "core/pixels.h"
#include "core/ribboncheck.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// A few typefaces rather than every installed one: each new family costs a
// font match per point size. The unknown one exercises the fallback.
const char *const Typefaces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "", "No Such Family"};

double measure(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return in.PickValueInArray({0.0, -0.0, 0.01, -0.01, 1.0, -1.0, 99.99, -99.0, 1e25, -1e21, 1e9, -1e9,
                                    10000.0, 58037.84, 2147483647.0 / 37, -2147483648.0 / 37, 1e300, -1e300});
    case 1:
        return in.ConsumeFloatingPoint<double>();
    case 2:
        return in.ConsumeFloatingPointInRange(-50.0, 400.0);
    default:
        return in.ConsumeIntegralInRange(-100, 3000) / 10.0;
    }
}

int wholeNumber(FuzzedDataProvider &in)
{
    if (in.ConsumeBool())
        return in.ConsumeIntegralInRange(-1, 3);
    return in.ConsumeIntegral<int>();
}

// Code units the lines are made of: Latin letters and signs, capitals that
// change with the capitals switch, a combining mark, a character of a
// script the fonts lack, both halves of a surrogate pair (so pieces of a
// long line may split one) and controls. Any UTF-16 at all would make the
// toolkit look for a fallback font for each new script at every size, which
// the window targets already do at their own pace.
const ushort Alphabet[] = {'a', 'W', ' ', '.', 0x00f1, 0x00df, 0x0301, 0x20ac, 0x4e2d, 0xd83d, 0xde00, '\t', 0, 0xfffd};

const int AlphabetSize = int(sizeof Alphabet / sizeof Alphabet[0]);

// Mostly short lines; now and then one long enough to be measured in pieces
// at the largest sizes.
QString text(FuzzedDataProvider &in)
{
    const std::string picks = in.ConsumeRandomLengthString(48);
    QString unit;
    for (const char pick : picks)
        unit.append(QChar(Alphabet[uint8_t(pick) % AlphabetSize]));
    const int length = in.ConsumeIntegralInRange(0, 15) == 0 ? in.ConsumeIntegralInRange(0, 40000)
                                                             : in.ConsumeIntegralInRange(0, 80);
    if (unit.isEmpty() || length <= unit.size())
        return unit.left(length);
    QString out;
    out.reserve(length);
    while (out.size() < length)
        out += unit;
    out.truncate(length);
    return out;
}

Design randomDesign(FuzzedDataProvider &in)
{
    Design d;
    for (const DesignField &field : designFields()) {
        switch (field.kind) {
        case DesignFieldKind::Measure:
            field.measure(d) = measure(in);
            break;
        case DesignFieldKind::Choice:
        case DesignFieldKind::Switch:
            field.number(d) = wholeNumber(in);
            break;
        case DesignFieldKind::Font:
            field.string(d) = QLatin1String(in.PickValueInArray(Typefaces));
            break;
        case DesignFieldKind::Text:
            field.string(d) = text(in);
            break;
        case DesignFieldKind::Picture:
            field.string(d) = in.ConsumeBool() ? QStringLiteral("imagen.png") : QString();
            break;
        }
    }
    return d;
}

// A picture as loading would leave it: none, or any size (one bit a pixel,
// so even the long sides cost little).
QImage picture(FuzzedDataProvider &in)
{
    if (in.ConsumeBool())
        return QImage();
    const auto side = [&in]() {
        return in.ConsumeBool() ? in.PickValueInArray({1, 2, 3, 7, 255, 1000, 8192}) : in.ConsumeIntegralInRange(1, 400);
    };
    const int width = side();
    const int height = side();
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    return image;
}

double rate(FuzzedDataProvider &in)
{
    if (in.ConsumeBool())
        return 3.7;
    return in.PickValueInArray({1.0, 0.001, 1e-300, -1.0, -3.7, 40.0, 1e9, 1e300, -1e300, 11.811});
}

int pixels(double cm, double rate)
{
    return cmToPixels(cm, rate);
}

// The line-height target the layout searches a line's size for.
struct Targets
{
    qint64 first;
    qint64 second;
};

Targets targets(const RibbonInput &in, const RibbonGeometry &g)
{
    const qint64 H = g.height, S = g.border, A = H - 2 * S - 30;
    const qint64 L1 = pixels(in.line1.letterHeightCm, in.pixelRateH);
    const qint64 L2 = pixels(in.line2.letterHeightCm, in.pixelRateH);
    if (!g.twoLines)
        return {in.line1.letterHeightCm != 0 ? L1 : A, 0};
    return {in.line1.letterHeightCm != 0 ? L1 : A / 2, in.line2.letterHeightCm != 0 ? L2 : A / 2};
}

// Line heights as QFontMetrics gives them, remembered: the installed fonts do
// not change during a run, and Qt itself drops the engines of large sizes.
int lineHeight(const QFont &font)
{
    static QHash<QString, int> known;
    const QString key = font.key();
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    const int height = QFontMetrics(font).height();
    known.insert(key, height);
    return height;
}

// The search gives the base size when it does not run, otherwise a size of
// 5 ... 985 in steps of 5, the first whose predecessor reaches the target.
void checkPointSize(const QFont &base, const QFont &font, qint64 target)
{
    const int searched = saturateToInt(target);
    if (searched <= 0) {
        CORE_FUZZ_CHECK(font.pointSize() == base.pointSize());
        return;
    }
    const int size = font.pointSize();
    CORE_FUZZ_CHECK(size >= 5 && size <= 985 && size % 5 == 0);
    if (size >= 15 && size < 985) {
        QFont before = font;
        before.setPointSize(size - 5);
        CORE_FUZZ_CHECK(lineHeight(before) >= searched);
        before.setPointSize(size - 10);
        CORE_FUZZ_CHECK(lineHeight(before) < searched);
    }
}

void checkPicture(const PictureInput &in, const PictureGeometry &out, double rate, double rateH)
{
    CORE_FUZZ_CHECK(out.drawn == (in.enabled && !in.path.isEmpty()));
    if (!in.enabled) {
        CORE_FUZZ_CHECK(out.blockWidth == 0 && out.width == 0 && out.height == 0);
        return;
    }
    CORE_FUZZ_CHECK(out.blockWidth == pixels(in.spaceCm, rateH));
    CORE_FUZZ_CHECK(out.adjust == mmToPixels(in.adjustMm, rate));
    if (!out.drawn)
        return;
    CORE_FUZZ_CHECK(out.height == pixels(in.heightCm, rateH));
    const bool turned = in.orientation == 1 && !in.image.isNull();
    CORE_FUZZ_CHECK(out.image.size() == (turned ? in.image.size().transposed() : in.image.size()));
    if (out.image.height() > 0)
        CORE_FUZZ_CHECK(out.width == saturateToInt(qint64(out.image.width()) * out.height / out.image.height()));
    else
        CORE_FUZZ_CHECK(out.width == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Fonts need a GUI application; no window is ever made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    static char name[] = "fuzz_layout";
    static char *appArgv[] = {name, nullptr};
    new QGuiApplication(appArgc, appArgv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
            std::abort();
        }
    });
    // Each font the search can reach is measured once before a long run, so
    // that caches of the layout's fonts do not grow from input to input
    // (libFuzzer looks for leaks after every input that allocated more than
    // it freed). A run of a fixed number of inputs is too short to gain.
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-runs=", 6) == 0)
            return 0;
    }
    // The fonts are kept, not only measured: Qt drops the engines of fonts
    // nobody holds once it has a few hundred, and would build them again.
    static std::vector<QFont> held;
    for (const char *family : Typefaces) {
        for (int style = 0; style < 4; ++style) {
            TextLineInput line;
            line.family = QLatin1String(family);
            line.bold = style & 1;
            line.italic = style & 2;
            RibbonInput input;
            input.line1 = line;
            QFont font = layoutRibbon(input).line1.font;
            for (int size = 5; size <= 985; size += 5) {
                font.setPointSize(size);
                QFontMetrics(font).height();
                held.push_back(font);
            }
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    Design design = randomDesign(in);
    if (in.ConsumeBool()) {
        Design previous;
        previous.line1.family = previous.line2.family = QStringLiteral("DejaVu Sans");
        design = designAsLoaded(design, previous, {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")});
    }
    const double rateAlong = rate(in);
    const double rateAcross = rate(in);
    RibbonInput input = ribbonInputFromDesign(design, rateAlong, rateAcross);
    input.picture1.image = picture(in);
    input.picture2.image = picture(in);

    const RibbonGeometry g = layoutRibbon(input);

    CORE_FUZZ_CHECK(g.height == (input.heightCm != 0 ? pixels(input.heightCm, rateAcross) : 394));
    CORE_FUZZ_CHECK(g.border == (input.borderCm > 0 ? pixels(input.borderCm, rateAcross) : 0));
    CORE_FUZZ_CHECK(g.twoLines == !input.line2.text.isEmpty());
    CORE_FUZZ_CHECK(g.vertical == (input.orientation != 0));

    const Targets t = targets(input, g);
    checkPointSize(input.baseFont, g.line1.font, t.first);
    CORE_FUZZ_CHECK(g.line1.lineHeight == lineHeight(g.line1.font));
    CORE_FUZZ_CHECK(g.line1.lineHeight > 0);
    if (g.twoLines) {
        checkPointSize(input.baseFont, g.line2.font, t.second);
        CORE_FUZZ_CHECK(g.line2.lineHeight > 0);
        CORE_FUZZ_CHECK(g.line2.width >= 0);
    } else {
        CORE_FUZZ_CHECK(g.line2.width == 0 && g.line2.lineHeight == 0);
    }
    CORE_FUZZ_CHECK(g.line1.width >= 0);
    if (g.vertical)
        CORE_FUZZ_CHECK(g.line1.width == saturateToInt(qint64(g.line1.text.size()) * g.line1.lineHeight));

    checkPicture(input.picture1, g.picture1, rateAlong, rateAcross);
    checkPicture(input.picture2, g.picture2, rateAlong, rateAcross);

    // The length saturates rather than wrapping, in both modes.
    const qint64 textArea = std::max<qint64>({g.line1.width, 60, g.line2.width});
    CORE_FUZZ_CHECK(g.automaticLength == (input.lengthCm == 0));
    if (g.automaticLength) {
        const qint64 blocks = (g.picture1.drawn ? qint64(g.picture1.blockWidth) : 0)
                + (g.picture2.drawn ? qint64(g.picture2.blockWidth) : 0);
        CORE_FUZZ_CHECK(g.width == saturateToInt(textArea + blocks));
        CORE_FUZZ_CHECK(g.textWidth == saturateToInt(textArea));
    } else {
        CORE_FUZZ_CHECK(g.width == pixels(input.lengthCm, rateAlong));
        CORE_FUZZ_CHECK(g.textWidth == saturateToInt(qint64(g.width) - g.picture2.blockWidth - g.picture1.blockWidth));
    }

    // A canvas is only ever made of positive sizes within the limit.
    if (canvasFits(g.width, g.height)) {
        CORE_FUZZ_CHECK(g.width > 0 && g.height > 0);
        CORE_FUZZ_CHECK(qint64(g.width) * g.height <= MaxCanvasPixels);
    } else {
        CORE_FUZZ_CHECK(makeRibbonCanvas(g.width, g.height, RenderKind::Preview).isNull());
    }

    // The check of whatever the layout made: measures that are numbers,
    // none below zero, and each kind where it can be.
    const QVector<RibbonProblem> problems = checkRibbon(g, RibbonCheckLimits{rateAlong, rateAcross, 1000});
    for (const RibbonProblem &p : problems) {
        CORE_FUZZ_CHECK(std::isfinite(p.measureMm) && p.measureMm >= 0);
        CORE_FUZZ_CHECK((p.part == RibbonPart::Ribbon) == (p.number == 0));
        CORE_FUZZ_CHECK(p.number >= 0 && p.number <= 2);
        if (p.kind == RibbonProblemKind::OverBorder)
            CORE_FUZZ_CHECK(g.border > 0);
        if (p.part == RibbonPart::Line && p.number == 2)
            CORE_FUZZ_CHECK(g.twoLines && !g.vertical);
    }
    return 0;
}

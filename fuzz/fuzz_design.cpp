// Project file bytes through the design value alone: read, taken as the form
// would take it, written and read back.

#include "fuzz/corefuzz.h"

#include "core/design.h"
#include "core/jsonfile.h"

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The form's previous design, whose fonts stay when a file names a family
// that is not installed.
Design previousDesign()
{
    Design d;
    d.line1.family = QStringLiteral("DejaVu Serif");
    d.line2.family = QStringLiteral("DejaVu Sans");
    return d;
}

const QStringList &families()
{
    static const QStringList installed = {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
                                          QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Fuente con ñ")};
    return installed;
}

double rounded(double value, int decimals)
{
    return QString::number(value, 'f', decimals).toDouble();
}

// The measures' rounded ranges, in field order.
struct Range
{
    double minimum, maximum;
};
const std::vector<Range> &ranges()
{
    static const std::vector<Range> all = [] {
        std::vector<Range> r;
        for (const DesignField &field : designFields()) {
            const MeasureLimits limits = measureLimits(field.key);
            r.push_back({rounded(limits.minimum, limits.decimals), rounded(limits.maximum, limits.decimals)});
        }
        return r;
    }();
    return all;
}

// What a loaded form can hold, field by field.
void checkLoaded(const Design &loaded, const Design &read)
{
    // Rounding to the decimals is checked by loading the loaded design again.
    for (size_t i = 0; i < designFields().size(); ++i) {
        const DesignField &field = designFields()[i];
        switch (field.kind) {
        case DesignFieldKind::Measure: {
            const double value = field.measure(loaded);
            CORE_FUZZ_CHECK(value >= ranges()[i].minimum && value <= ranges()[i].maximum);
            break;
        }
        case DesignFieldKind::Choice: {
            const int index = field.number(loaded);
            CORE_FUZZ_CHECK(index >= -1 && index < choiceCount(field.key));
            if (index >= 0)
                CORE_FUZZ_CHECK(index == field.number(read));
            break;
        }
        case DesignFieldKind::Switch:
            CORE_FUZZ_CHECK(field.number(loaded) == (field.number(read) != 0 ? 2 : 0));
            break;
        case DesignFieldKind::Font:
            CORE_FUZZ_CHECK(families().contains(field.string(loaded)) || field.string(loaded).isEmpty());
            break;
        case DesignFieldKind::Text:
            CORE_FUZZ_CHECK(field.string(loaded) == field.string(read).left(MaxTextLength));
            break;
        case DesignFieldKind::Picture:
            CORE_FUZZ_CHECK(field.string(loaded) == field.string(read));
            break;
        }
    }
}

// Equal as a project file holds them. A file cannot tell -0 from 0
// (QJsonDocument writes both as 0), and the spin boxes do not keep the
// difference either: a value that rounds to minus zero (-1e-8) is held as
// -0, which rounds to 0 when it is set again.
bool sameAsSaved(const Design &a, const Design &b)
{
    Design left = a, right = b;
    for (const DesignField &field : designFields()) {
        if (field.kind != DesignFieldKind::Measure)
            continue;
        if (field.measure(a) != field.measure(b))
            return false;
        field.measure(left) = field.measure(right) = 0;
    }
    return left == right;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QJsonObject object = parseJsonFileBytes(bytes);
    const Design read = designFromJson(object);

    // Members of another type read as their kind's empty value.
    for (const DesignField &field : designFields()) {
        const QJsonValue value = object.value(QLatin1String(field.key));
        if (field.kind == DesignFieldKind::Choice || field.kind == DesignFieldKind::Switch) {
            if (!value.isDouble())
                CORE_FUZZ_CHECK(field.number(read) == 0);
        } else if (field.kind != DesignFieldKind::Measure && !value.isString()) {
            CORE_FUZZ_CHECK(field.string(read).isEmpty());
        }
    }

    static const Design previous = previousDesign();
    const Design loaded = designAsLoaded(read, previous, families());
    checkLoaded(loaded, read);
    // The form holds what it was given: loading its own design changes nothing.
    CORE_FUZZ_CHECK(sameAsSaved(designAsLoaded(loaded, previous, families()), loaded));

    // Whatever a file held, what the form made of it saves and reads back
    // unchanged (and so saves again to the same bytes).
    const Design back = designFromBytes(designToBytes(loaded));
    CORE_FUZZ_CHECK(sameAsSaved(back, loaded));
    return 0;
}

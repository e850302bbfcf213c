/*
 * Ties each project key to a kind and a Design member in one table, Fields, and drives comparison,
 * JSON reading and writing, and form loading from it. A project's bytes become a Design through
 * designFromBytes, which keeps out-of-range values as they are; designAsLoaded then brings them to
 * what the form's controls accept, and ribbonInputFromDesign copies the result into the layout's
 * input. The kind decides which accessor of a DesignField may be called, so each switch over kinds
 * has to agree with the pairing that field() checks.
 */
#include "core/design.h"

#include "core/jsonfile.h"
#include "core/ribbonlayout.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

using K = DesignFieldKind;

// The member's type picks the accessor, and must be the kind's.
template<typename Member>
DesignField field(const char *key, DesignFieldKind kind, Member *(*in)(Design &))
{
    // All three accessors start null and just the one matching Member is set below, so calling
    // measure() on a Switch field, for example, would go through a null pointer.
    DesignField f{key, kind, nullptr, nullptr, nullptr};
    if constexpr (std::is_same_v<Member, double>) {
        Q_ASSERT(kind == K::Measure);
        f.measureIn = in;
    } else if constexpr (std::is_same_v<Member, int>) {
        Q_ASSERT(kind == K::Choice || kind == K::Switch);
        f.numberIn = in;
    } else {
        static_assert(std::is_same_v<Member, QString>);
        Q_ASSERT(kind == K::Font || kind == K::Text || kind == K::Picture);
        f.stringIn = in;
    }
    return f;
}

// The unary plus turns the lambda into a plain function pointer; without it the template could not
// deduce Member. For line1.bold the pointer returns int *, so field() fills numberIn.
#define FIELD(key, kind, member) field(key, kind, +[](Design &d) { return &d.member; })

// A Design member without a row here would be ignored by operator==, never read or written as
// JSON, and passed through designAsLoaded unchanged.
const std::vector<DesignField> Fields = {
    FIELD("CLargo", K::Measure, lengthCm),
    FIELD("CAlto", K::Measure, heightCm),
    FIELD("CCenefa", K::Measure, borderCm),
    FIELD("CTotal", K::Measure, totalCm),
    FIELD("Orientacion", K::Choice, orientation),
    FIELD("LAltura1", K::Measure, line1.letterHeightCm),
    FIELD("Posicion1", K::Choice, line1.position),
    FIELD("Fuente1", K::Font, line1.family),
    FIELD("Bold1", K::Switch, line1.bold),
    FIELD("Italic1", K::Switch, line1.italic),
    FIELD("Mayus1", K::Switch, line1.upperCase),
    FIELD("LAjuste1", K::Measure, line1.adjustMm),
    FIELD("Texto1", K::Text, line1.text),
    FIELD("LAltura2", K::Measure, line2.letterHeightCm),
    FIELD("Posicion2", K::Choice, line2.position),
    FIELD("Fuente2", K::Font, line2.family),
    FIELD("Bold2", K::Switch, line2.bold),
    FIELD("Italic2", K::Switch, line2.italic),
    FIELD("Mayus2", K::Switch, line2.upperCase),
    FIELD("LAjuste2", K::Measure, line2.adjustMm),
    FIELD("Texto2", K::Text, line2.text),
    FIELD("IMGD", K::Switch, picture1.enabled),
    FIELD("IAltura1", K::Measure, picture1.heightCm),
    FIELD("IImagen1", K::Picture, picture1.path),
    FIELD("IAjuste1", K::Measure, picture1.adjustMm),
    FIELD("IEspacio1", K::Measure, picture1.spaceCm),
    FIELD("ISituacion1", K::Choice, picture1.situation),
    FIELD("IOrientacion1", K::Choice, picture1.orientation),
    FIELD("IMGT", K::Switch, picture2.enabled),
    FIELD("IAltura2", K::Measure, picture2.heightCm),
    FIELD("IImagen2", K::Picture, picture2.path),
    FIELD("IAjuste2", K::Measure, picture2.adjustMm),
    FIELD("IEspacio2", K::Measure, picture2.spaceCm),
    FIELD("ISituacion2", K::Choice, picture2.situation),
    FIELD("IOrientacion2", K::Choice, picture2.orientation),
};

#undef FIELD

// Going through the text rounds the binary value actually stored: 2.675 lies slightly below its
// decimal form, so two decimals give 2.67 and not 2.68.
double roundedToDecimals(double value, int decimals)
{
    return QString::number(value, 'f', decimals).toDouble();
}

// A spin box keeps a value rounded to its decimals as the number's text
// shows them, then brought into its (likewise rounded) range. The rounded
// range is worked out once per key: every load takes it for 14 measures.
struct SpinBoxRange
{
    double minimum;
    double maximum;
    int decimals;
};

SpinBoxRange spinBoxRange(const MeasureLimits &limits)
{
    return {roundedToDecimals(limits.minimum, limits.decimals), roundedToDecimals(limits.maximum, limits.decimals),
            limits.decimals};
}

// Rounding comes before clamping, so a value rounded past the end is still brought back: with
// LAjuste1's limits 99.996 becomes 100.00 and then 99.99. As the ends are rounded too, the result
// keeps to the decimals.
double spinBoxValue(double value, const SpinBoxRange &range)
{
    return std::clamp(roundedToDecimals(value, range.decimals), range.minimum, range.maximum);
}

// Any number but 0 counts as on, including 1 and negative values that a file may carry.
bool isOn(int checkState)
{
    return checkState != 0;
}

} // namespace

// Stops at the first field that differs. Strings must match exactly, case included, and a font
// family or picture path counts as much as a text.
bool Design::operator==(const Design &other) const
{
    for (const DesignField &field : Fields) {
        switch (field.kind) {
        case K::Measure:
            // Compared as stored, so -0 and 0 differ as they do in a file.
        {
            const double a = field.measure(*this), b = field.measure(other);
            if (std::memcmp(&a, &b, sizeof(double)) != 0)
                return false;
        }
            break;
        case K::Choice:
        case K::Switch:
            if (field.number(*this) != field.number(other))
                return false;
            break;
        case K::Font:
        case K::Text:
        case K::Picture:
            if (field.string(*this) != field.string(other))
                return false;
            break;
        }
    }
    return true;
}

const std::vector<DesignField> &designFields()
{
    return Fields;
}

// Scans the table for an exact, case-sensitive match and gives null for an unknown key, so callers
// must test the result. The pointer leads into Fields, which never changes, and so it stays valid
// while the program runs.
const DesignField *findDesignField(const QString &key)
{
    for (const DesignField &field : Fields) {
        if (key == QLatin1String(field.key))
            return &field;
    }
    return nullptr;
}

Design designFromJson(const QJsonObject &project)
{
    Design d;
    for (const DesignField &field : Fields) {
        const QJsonValue value = project.value(QLatin1String(field.key));
        switch (field.kind) {
        case K::Measure:
            field.measure(d) = value.toDouble(0);
            break;
        case K::Choice:
        case K::Switch:
            field.number(d) = jsonWholeNumberClamped(value);
            break;
        case K::Font:
        case K::Text:
        case K::Picture:
            field.string(d) = value.toString();
            break;
        }
    }
    return d;
}

Design designFromBytes(const QByteArray &bytes)
{
    return designFromJson(parseJsonFileBytes(bytes));
}

QJsonObject designToJson(const Design &d)
{
    // A JSON object keeps its members sorted by key; inserting them in that
    // order appends each one instead of moving those already in.
    static const std::vector<const DesignField *> sorted = [] {
        std::vector<const DesignField *> fields;
        for (const DesignField &field : Fields)
            fields.push_back(&field);
        // The keys are plain ASCII, so comparing bytes gives the object's own key order: Bold1,
        // Bold2, CAlto, though the table itself starts with CLargo. The pointers stay good because
        // Fields is constant.
        std::sort(fields.begin(), fields.end(),
                  [](const DesignField *a, const DesignField *b) { return std::strcmp(a->key, b->key) < 0; });
        return fields;
    }();
    QJsonObject project;
    for (const DesignField *sortedField : sorted) {
        const DesignField &field = *sortedField;
        const QLatin1String key(field.key);
        switch (field.kind) {
        case K::Measure:
            project.insert(key, field.measure(d));
            break;
        case K::Choice:
        case K::Switch:
            project.insert(key, field.number(d));
            break;
        case K::Font:
        case K::Text:
        case K::Picture:
            project.insert(key, field.string(d));
            break;
        }
    }
    return project;
}

QByteArray designToBytes(const Design &design)
{
    return QJsonDocument(designToJson(design)).toJson(QJsonDocument::Indented);
}

MeasureLimits measureLimits(const char *key)
{
    // The adjustments are millimetres the form keeps within a few
    // centimetres; line 2's upper bound is a whole 99.
    const QLatin1String name(key);
    if (name == QLatin1String("LAjuste1") || name == QLatin1String("IAjuste1")
        || name == QLatin1String("IAjuste2"))
        return {-99, 99.99, 2};
    if (name == QLatin1String("LAjuste2"))
        return {-99, 99, 2};
    // The remaining measures are practically unbounded, negatives included, and just get rounded
    // to two decimals. A key that is not listed above, even an unknown one, ends up here.
    return {-1e21, 1e25, 2};
}

// Valid indexes run from 0 to one less than the count. Every key not named here gets 3, so the
// answer means something only for fields of kind Choice.
int choiceCount(const char *key)
{
    const QLatin1String name(key);
    if (name == QLatin1String("Orientacion") || name == QLatin1String("IOrientacion1")
        || name == QLatin1String("IOrientacion2"))
        return 2;
    return 3;
}

Design designAsLoaded(const Design &design, const Design &previous, const QStringList &families)
{
    // Runs parallel to Fields: the fields that are not measures get a filler entry so that index i
    // means the same field in both.
    static const std::vector<SpinBoxRange> ranges = [] {
        std::vector<SpinBoxRange> r;
        for (const DesignField &field : Fields)
            r.push_back(field.kind == K::Measure ? spinBoxRange(measureLimits(field.key)) : SpinBoxRange{0, 0, 0});
        return r;
    }();
    Design d = design;
    for (size_t i = 0; i < Fields.size(); ++i) {
        const DesignField &field = Fields[i];
        switch (field.kind) {
        case K::Measure:
            field.measure(d) = spinBoxValue(field.measure(d), ranges[i]);
            break;
        case K::Choice: {
            int &index = field.number(d);
            // An index of 2 is thus kept for Posicion1, which has three choices, but becomes -1
            // for IOrientacion1, which has two.
            if (index < 0 || index >= choiceCount(field.key))
                index = -1;
            break;
        }
        case K::Switch:
            // A stored 1 or -1 becomes 2 here, so two designs that differ only in how they say
            // "on" compare equal once loaded.
            field.number(d) = isOn(field.number(d)) ? 2 : 0;
            break;
        case K::Font:
            // The match is case-sensitive, and the previous family is taken without looking it up
            // in the list. This is the only use made of `previous`.
            if (!families.contains(field.string(d)))
                field.string(d) = field.string(previous);
            break;
        case K::Text:
            // The length counts UTF-16 units; a shorter text is left untouched.
            field.string(d).truncate(MaxTextLength);
            break;
        case K::Picture:
            break;
        }
    }
    return d;
}

namespace {

// Switches become booleans here, while the position goes through unchanged, including the -1 that
// designAsLoaded leaves for no selection.
void takeLine(const TextLineDesign &in, TextLineInput &out)
{
    out.text = in.text;
    out.family = in.family;
    out.letterHeightCm = in.letterHeightCm;
    out.adjustMm = in.adjustMm;
    out.bold = isOn(in.bold);
    out.italic = isOn(in.italic);
    out.upperCase = isOn(in.upperCase);
    out.position = in.position;
}

void takePicture(const PictureDesign &in, PictureInput &out)
{
    out.enabled = isOn(in.enabled);
    out.path = in.path;
    out.heightCm = in.heightCm;
    out.spaceCm = in.spaceCm;
    out.adjustMm = in.adjustMm;
    out.situation = in.situation;
    out.orientation = in.orientation;
}

} // namespace

// Copies values without checking or rounding them, so a caller wanting the form's limits applies
// designAsLoaded first. The design's totalCm is not passed on.
RibbonInput ribbonInputFromDesign(const Design &design, double pixelRate, double pixelRateH)
{
    RibbonInput in;
    in.heightCm = design.heightCm;
    in.borderCm = design.borderCm;
    in.lengthCm = design.lengthCm;
    in.orientation = design.orientation;
    takeLine(design.line1, in.line1);
    takeLine(design.line2, in.line2);
    takePicture(design.picture1, in.picture1);
    takePicture(design.picture2, in.picture2);
    in.pixelRate = pixelRate;
    in.pixelRateH = pixelRateH;
    // A default QFont stands for the application's default font, so the layout input depends on
    // what that is at the time of the call.
    in.baseFont = QFont();
    return in;
}

#ifndef DESIGN_H
#define DESIGN_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

struct RibbonInput;

// One line of text as a project stores it. Switches hold a check state
// (0 unchecked, 2 checked; a file may carry any whole number).
struct TextLineDesign
{
    double letterHeightCm = 0;
    int position = 0;
    QString family;
    int bold = 0;
    int italic = 0;
    int upperCase = 0;
    double adjustMm = 0;
    QString text;
};

struct PictureDesign
{
    int enabled = 0;
    double heightCm = 0;
    QString path;
    double adjustMm = 0;
    double spaceCm = 0;
    int situation = 0;
    int orientation = 0;
};

// A whole design: the 35 members of a project file, typed.
struct Design
{
    double lengthCm = 0;
    double heightCm = 0;
    double borderCm = 0;
    double totalCm = 0;
    int orientation = 0;
    TextLineDesign line1;
    TextLineDesign line2;
    PictureDesign picture1;
    PictureDesign picture2;

    bool operator==(const Design &other) const;
    bool operator!=(const Design &other) const { return !(*this == other); }
};

enum class DesignFieldKind { Measure, Choice, Font, Switch, Text, Picture };

// One project member: its key (the object name of its control in the
// window), its kind, and where the value lives in a Design.
struct DesignField
{
    const char *key;
    DesignFieldKind kind;
    // The one of these that the kind uses is set, the others are null:
    // Measure a double; Choice and Switch an int; Font, Text, Picture a QString.
    double *(*measureIn)(Design &design);
    int *(*numberIn)(Design &design);
    QString *(*stringIn)(Design &design);

    double &measure(Design &d) const { return *measureIn(d); }
    int &number(Design &d) const { return *numberIn(d); }
    QString &string(Design &d) const { return *stringIn(d); }
    double measure(const Design &d) const { return measure(const_cast<Design &>(d)); }
    int number(const Design &d) const { return number(const_cast<Design &>(d)); }
    const QString &string(const Design &d) const { return string(const_cast<Design &>(d)); }
};

// The members in the order a project is applied to the form.
const std::vector<DesignField> &designFields();
const DesignField *findDesignField(const QString &key);

// A project's members as typed values. Missing members and members of
// another type give their kind's empty value; choices and switches take whole
// numbers only, brought into the int range.
Design designFromJson(const QJsonObject &project);
// A project file's bytes, read as the window reads the file (see
// parseJsonFileBytes).
Design designFromBytes(const QByteArray &bytes);

// The project file's object; written indented it is byte for byte the file
// the window saves for the same values.
QJsonObject designToJson(const Design &design);
QByteArray designToBytes(const Design &design);

// What the form's controls accept, and so what a design becomes when the
// window loads it.
struct MeasureLimits
{
    double minimum;
    double maximum;
    int decimals;
};
MeasureLimits measureLimits(const char *key);
int choiceCount(const char *key);
const int MaxTextLength = 32767;

// A design as the window's form holds it once loaded over `previous`: each
// measure rounded to its decimals and brought into its range, a choice past
// its list left without a selection (-1), a family that is not among
// `families` replaced by the previous one, switches as check states, texts
// cut at the line edits' length.
Design designAsLoaded(const Design &design, const Design &previous, const QStringList &families);

// The design laid out at the given rates; picture images are left to the
// caller (loadRibbonPictures).
RibbonInput ribbonInputFromDesign(const Design &design, double pixelRate, double pixelRateH);

#endif // DESIGN_H

/*
 * Saves designs as project files named by time and first words, and trims the folder to a given
 * number of them. The name does the bookkeeping: its zero-padded time makes name order age order,
 * and its shape tells entries from other files. A change to the name format therefore has to be
 * matched in entryPattern, or new entries would never be trimmed.
 */
#include "core/designhistory.h"

#include "core/design.h"
#include "core/jsonfile.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

const int NameWords = 4;
const int NameLetters = 40;

const QString Suffix = QStringLiteral(".prj");

// Entries, and nothing else the operator may have put there.
const QRegularExpression &entryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d-\\d{3}(_.*)?\\.prj$"));
    return pattern;
}

// The first words of the texts, letters and digits only (accents kept), so
// the name is one any file system takes.
QString firstWords(const Design &design)
{
    const QString text = design.line1.text + QLatin1Char(' ') + design.line2.text;
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
        if (words.size() == NameWords)
            break;
    }
    // A text ending in a letter or digit has no separator after it to close its last word, so that
    // word is added here.
    if (!word.isEmpty() && words.size() < NameWords)
        words << word;
    // Surrogates are no letters here, so a cut never splits one.
    QString joined = words.join(QLatin1Char('-'));
    joined.truncate(NameLetters);
    // The cut at 40 letters can fall just after a joining hyphen, which would leave the name
    // ending in one.
    while (joined.endsWith(QLatin1Char('-')))
        joined.chop(1);
    return joined;
}

} // namespace

QString designHistoryFolder(const QString &projectsFolder, const QString &workingFolder)
{
    const QString base = projectsFolder.isEmpty() ? workingFolder : projectsFolder;
    return QDir(base).filePath(QStringLiteral("historial"));
}

QString designHistoryFileName(const Design &design, const QDateTime &when)
{
    QString name = when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz"));
    const QString words = firstWords(design);
    if (!words.isEmpty())
        name += QLatin1Char('_') + words;
    return name + Suffix;
}

QString addToDesignHistory(const QString &folder, const Design &design, const QDateTime &when, int keep,
                           QString *error)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("%1: cannot create the folder").arg(QDir::toNativeSeparators(folder));
        return QString();
    }

    // Two entries within one millisecond keep both.
    const QString name = designHistoryFileName(design, when);
    QString path = dir.filePath(name);
    // The number goes before the suffix, as in "_2.prj", so the name still matches entryPattern
    // and the file is trimmed like the rest.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(name.chopped(Suffix.size()) + QStringLiteral("_%1").arg(n) + Suffix);
    // A failed write returns before the trimming, so no old entry is given up for a design that
    // was not saved.
    if (!writeJsonFile(path, designToJson(design), error))
        return QString();

    QStringList entries = dir.entryList({QStringLiteral("*") + Suffix}, QDir::Files, QDir::Name);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const QString &entry) { return !entryPattern().match(entry).hasMatch(); }),
                  entries.end());
    // The list already includes the new file: 203 entries with a keep of 200 lose the first three.
    // With fewer entries than keep the bound is negative and nothing is removed.
    for (int i = 0; i < entries.size() - keep; ++i)
        dir.remove(entries.at(i));
    return path;
}

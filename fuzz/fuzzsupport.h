#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

class MainWindow;

// Shared set-up of the fuzz targets: one application on the offscreen
// platform, a private working folder holding a small border picture, two
// language files and a default project, and one main window living in it.
namespace fuzz {

// Makes the working folder current while it lives: the program finds its
// files there, while libFuzzer's own paths, possibly relative, keep working
// between inputs.
class InWorkingFolder
{
public:
    InWorkingFolder();
    ~InWorkingFolder();
    InWorkingFolder(const InWorkingFolder &) = delete;
    InWorkingFolder &operator=(const InWorkingFolder &) = delete;

private:
    QString previous;
};

// The main window, built on first use with the working folder current.
MainWindow &window();

QString workingFolder();

// Writes the bytes to working folder + "/" + name and returns that path.
QString writeFile(const QString &name, const QByteArray &bytes);
void removeFile(const QString &name);
QByteArray readFile(const QString &path);

// Lets deferred deletions and the toolkit's cache clean-ups run, as the
// event loop would between two user actions.
void settle();

// What every render must leave behind: a canvas exactly of the laid-out size
// when it fits the limit and none otherwise, and a preview no larger than
// its label.
void checkRender(MainWindow &w);

[[noreturn]] void fail(const char *what, const char *file, int line);

} // namespace fuzz

#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) \
            fuzz::fail(#condition, __FILE__, __LINE__); \
    } while (false)

#endif // FUZZSUPPORT_H

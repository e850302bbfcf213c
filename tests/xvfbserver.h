#ifndef XVFBSERVER_H
#define XVFBSERVER_H

#include <QString>

#include <sys/types.h>

// An X server of the test's own (Xvfb) with a chosen resolution. It is
// started before the application object exists, since Qt connects to the
// display as the application starts, and so it cannot use QProcess. The
// server dies with the test process, even when the test crashes.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // Starts Xvfb with one screen of the given size at dpi dots per inch and
    // waits until it takes connections.
    bool start(int dpi, const QString &screen, QString *why);
    void stop();

    // ":N", once started.
    QString display() const { return name; }

    // Points the application object still to come at this server, on the
    // xcb platform and, as the programs start, without the GL integration
    // (whose driver LeakSanitizer reports on machines with Mesa).
    void useForThisProcess() const;

private:
    pid_t pid = -1;
    QString name;
};

#endif // XVFBSERVER_H

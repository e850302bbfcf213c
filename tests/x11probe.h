#ifndef X11PROBE_H
#define X11PROBE_H

// A small Xlib client for the end-to-end test: what the window manager and
// the X server say about a real window, and a screenshot. Xlib's headers stay
// in x11probe.cpp, since their macros clash with Qt's names.

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

struct X11WindowState
{
    bool viewable = false;
    QRect client;            // in root coordinates
    QMargins frame;          // _NET_FRAME_EXTENTS
    bool maximizedHorizontally = false;
    bool maximizedVertically = false;
    QString title;           // _NET_WM_NAME
    QVector<QSize> iconSizes; // the images of _NET_WM_ICON

    QRect frameRect() const { return client.marginsAdded(frame); }
};

class X11Probe
{
public:
    explicit X11Probe(const QString &display);
    ~X11Probe();
    X11Probe(const X11Probe &) = delete;
    X11Probe &operator=(const X11Probe &) = delete;

    bool isOpen() const { return display_ != nullptr; }
    QSize screenSize() const;
    // True once an EWMH window manager has announced itself.
    bool windowManagerRunning() const;
    // _NET_WORKAREA of the first desktop, or the whole screen without one.
    QRect workArea() const;
    // The managed top-level window whose _NET_WM_PID is pid, or 0.
    unsigned long clientWindowOf(qint64 pid) const;
    X11WindowState state(unsigned long window) const;
    QImage grabScreen() const;
    // Asks the window manager to close the window, as its close button does.
    bool requestClose(unsigned long window) const;

private:
    void *display_ = nullptr;
};

#endif

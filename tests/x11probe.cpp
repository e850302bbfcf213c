/*
 * Asks an X server about its screen and windows, mostly by reading the properties that a window
 * manager publishes on the root window and on each client. Two helpers fetch those properties and
 * return an empty result for anything absent or of the wrong type, so callers test sizes instead
 * of error codes. The connection is opened once in the constructor and shared by the other
 * methods, which need it to be open. A caller usually finds a window by process id, then passes
 * that id on to read its state or ask for its closing.
 */
#include "x11probe.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace {

// A window can vanish between two requests; Xlib's default handler would end
// the whole test process for that.
int ignoreErrors(Display *, XErrorEvent *)
{
    // Xlib ignores the returned value; the failed request shows up in its own call's result
    // instead.
    return 0;
}

Display *dpy(void *d)
{
    return static_cast<Display *>(d);
}

// The values of a 32-bit property (CARDINAL, WINDOW, ATOM), as Xlib hands
// them out: one long each.
std::vector<unsigned long> longProperty(Display *d, Window w, const char *name, Atom type)
{
    std::vector<unsigned long> values;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(d, name, False);
    // The length counts 32-bit units whatever the format, so this reads up to 64 MiB in one
    // request, enough for large icon lists.
    if (XGetWindowProperty(d, w, property, 0, 1L << 24, False, type, &actualType, &format, &count,
                           &remaining, &data) == Success && data) {
        if (format == 32 && actualType == type) {
            // Format 32 data is an array of long, 8 bytes each on 64-bit Linux, so reading it as
            // 32-bit integers would give wrong values.
            const unsigned long *items = reinterpret_cast<const unsigned long *>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

QByteArray byteProperty(Display *d, Window w, const char *name, const char *typeName)
{
    QByteArray bytes;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(d, name, False);
    const Atom type = XInternAtom(d, typeName, False);
    if (XGetWindowProperty(d, w, property, 0, 1L << 20, False, type, &actualType, &format, &count,
                           &remaining, &data) == Success && data) {
        if (format == 8 && actualType == type)
            bytes = QByteArray(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
    }
    return bytes;
}

int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales one colour field to 0..255. With mask 0xf800 the shift is 11 and the maximum 31, so pixel
// 0x8000 gives 16 * 255 / 31 = 131.
int channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    const unsigned long value = (pixel & mask) >> shiftOf(mask);
    const unsigned long max = mask >> shiftOf(mask);
    return int(value * 255 / max);
}

} // namespace

X11Probe::X11Probe(const QString &display)
{
    // The handler is process-wide, so it also covers other Xlib connections in the test.
    XSetErrorHandler(ignoreErrors);
    display_ = XOpenDisplay(display.toLocal8Bit().constData());
}

X11Probe::~X11Probe()
{
    if (display_)
        XCloseDisplay(dpy(display_));
}

QSize X11Probe::screenSize() const
{
    Display *d = dpy(display_);
    const int screen = DefaultScreen(d);
    return QSize(DisplayWidth(d, screen), DisplayHeight(d, screen));
}

bool X11Probe::windowManagerRunning() const
{
    Display *d = dpy(display_);
    return !longProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

QRect X11Probe::workArea() const
{
    Display *d = dpy(display_);
    const std::vector<unsigned long> area = longProperty(d, DefaultRootWindow(d), "_NET_WORKAREA", XA_CARDINAL);
    // The property holds x, y, width and height for each desktop in turn; the first four values
    // are the first desktop's.
    if (area.size() < 4)
        return QRect(QPoint(0, 0), screenSize());
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

unsigned long X11Probe::clientWindowOf(qint64 pid) const
{
    Display *d = dpy(display_);
    for (const unsigned long w : longProperty(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const std::vector<unsigned long> owner = longProperty(d, w, "_NET_WM_PID", XA_CARDINAL);
        // A window without a process id, or one that has just vanished, yields an empty list and
        // is passed over.
        if (!owner.empty() && qint64(owner.front()) == pid)
            return w;
    }
    return 0;
}

X11WindowState X11Probe::state(unsigned long window) const
{
    Display *d = dpy(display_);
    X11WindowState s;
    XWindowAttributes attributes;
    // A window that is already gone leaves the default state: not viewable, with empty geometry.
    if (!XGetWindowAttributes(d, window, &attributes))
        return s;
    s.viewable = attributes.map_state == IsViewable;
    int x = 0, y = 0;
    Window child = 0;
    // A window manager may reparent the window into a frame, which makes its own x and y relative
    // to that frame; translating its origin gives root coordinates.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    s.client = QRect(x, y, attributes.width, attributes.height);

    const std::vector<unsigned long> extents = longProperty(d, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // The property's order is left, right, top, bottom, but QMargins takes left, top, right,
    // bottom. Extents 1, 2, 24, 4 become QMargins(1, 24, 2, 4).
    if (extents.size() == 4)
        s.frame = QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));

    const Atom horizontal = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    const Atom vertical = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    for (const unsigned long atom : longProperty(d, window, "_NET_WM_STATE", XA_ATOM)) {
        s.maximizedHorizontally |= atom == horizontal;
        s.maximizedVertically |= atom == vertical;
    }

    s.title = QString::fromUtf8(byteProperty(d, window, "_NET_WM_NAME", "UTF8_STRING"));

    // _NET_WM_ICON: width, height, then width x height pixels, repeated.
    const std::vector<unsigned long> icon = longProperty(d, window, "_NET_WM_ICON", XA_CARDINAL);
    for (size_t i = 0; i + 2 <= icon.size();) {
        const unsigned long w = icon[i], h = icon[i + 1];
        // Stops at a truncated or empty image. The loop condition ensures i + 2 fits, so the
        // subtraction cannot wrap. A 16 x 16 image moves i on by 2 + 256 = 258.
        if (w == 0 || h == 0 || w * h > icon.size() - i - 2)
            break;
        s.iconSizes.append(QSize(int(w), int(h)));
        i += 2 + w * h;
    }
    return s;
}

QImage X11Probe::grabScreen() const
{
    Display *d = dpy(display_);
    const QSize size = screenSize();
    XImage *shot = XGetImage(d, DefaultRootWindow(d), 0, 0, unsigned(size.width()), unsigned(size.height()),
                             AllPlanes, ZPixmap);
    if (!shot)
        return QImage();
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            // The masks come from the image itself, so 16-bit and 24-bit screens both convert to 8
            // bits per channel.
            line[x] = qRgb(channel(pixel, shot->red_mask), channel(pixel, shot->green_mask),
                           channel(pixel, shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    return image;
}

bool X11Probe::requestClose(unsigned long window) const
{
    Display *d = dpy(display_);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // source: a pager or similar tool
    // The message goes to the root window with the substructure masks, which is how it reaches the
    // window manager. True means only that it was sent, not that the window closed.
    const bool sent = XSendEvent(d, DefaultRootWindow(d), False,
                                 SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
    // No reply is awaited, so without the flush the request could stay in Xlib's output buffer.
    XFlush(d);
    return sent;
}

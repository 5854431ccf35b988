#include "platform/displaymode.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace morvessa {

namespace {

// Xlib's default error handler ends the process; a refused RandR request must
// only fail the switch. Errors are collected here while a Connection lives;
// the handler Xlib calls can reach nothing but a global.
int g_xError = 0; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
int recordXError(Display*, XErrorEvent* event)
{
    g_xError = event->error_code;
    return 0;
}

// A short-lived connection to a server with RandR 1.2 or later, with the
// screen's resources and the primary output looked up.
class Connection {
public:
    explicit Connection(const std::string& name)
    {
        m_dpy = XOpenDisplay(name.empty() ? nullptr : name.c_str());
        if (!m_dpy)
            return;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XRRQueryExtension(m_dpy, &eventBase, &errorBase) || !XRRQueryVersion(m_dpy, &major, &minor) || major < 1
            || (major == 1 && minor < 2)) {
            XCloseDisplay(m_dpy);
            m_dpy = nullptr;
            return;
        }
        m_previousHandler = XSetErrorHandler(&recordXError);
        g_xError = 0;
        m_root = DefaultRootWindow(m_dpy);
        const bool current = major > 1 || minor >= 3;
        m_res = current ? XRRGetScreenResourcesCurrent(m_dpy, m_root) : XRRGetScreenResources(m_dpy, m_root);
        if (m_res)
            findPrimary(current);
    }
    ~Connection()
    {
        if (m_crtcInfo)
            XRRFreeCrtcInfo(m_crtcInfo);
        if (m_outputInfo)
            XRRFreeOutputInfo(m_outputInfo);
        if (m_res)
            XRRFreeScreenResources(m_res);
        if (m_dpy) {
            XSync(m_dpy, False);
            XSetErrorHandler(m_previousHandler);
            XCloseDisplay(m_dpy);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool usable() const { return m_crtcInfo != nullptr; }
    Display* dpy() const { return m_dpy; }
    Window root() const { return m_root; }
    XRRScreenResources* res() const { return m_res; }
    RROutput output() const { return m_output; }
    XRROutputInfo* outputInfo() const { return m_outputInfo; }
    XRRCrtcInfo* crtcInfo() const { return m_crtcInfo; }

    // Waits for the server to have handled every request; false when one of
    // them was refused since the last call.
    bool sync()
    {
        XSync(m_dpy, False);
        const bool ok = g_xError == 0;
        g_xError = 0;
        return ok;
    }

    const XRRModeInfo* modeInfo(RRMode id) const
    {
        for (int i = 0; i < m_res->nmode; ++i)
            if (m_res->modes[i].id == id)
                return &m_res->modes[i];
        return nullptr;
    }

private:
    void findPrimary(bool haveGetPrimary)
    {
        // The primary output when the server names one and it is lit;
        // otherwise the first connected output that drives a CRTC.
        std::vector<RROutput> candidates;
        if (haveGetPrimary)
            if (const RROutput p = XRRGetOutputPrimary(m_dpy, m_root))
                candidates.push_back(p);
        for (int i = 0; i < m_res->noutput; ++i)
            candidates.push_back(m_res->outputs[i]);
        for (RROutput o : candidates) {
            XRROutputInfo* info = XRRGetOutputInfo(m_dpy, m_res, o);
            if (info && info->connection == RR_Connected && info->crtc) {
                if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_dpy, m_res, info->crtc); crtc && crtc->mode) {
                    m_output = o;
                    m_outputInfo = info;
                    m_crtcInfo = crtc;
                    return;
                } else if (crtc) {
                    XRRFreeCrtcInfo(crtc);
                }
            }
            if (info)
                XRRFreeOutputInfo(info);
        }
    }

    Display* m_dpy = nullptr;
    XErrorHandler m_previousHandler = nullptr;
    Window m_root = 0;
    XRRScreenResources* m_res = nullptr;
    RROutput m_output = 0;
    XRROutputInfo* m_outputInfo = nullptr;
    XRRCrtcInfo* m_crtcInfo = nullptr;
};

bool sideways(Rotation r) { return (r & (RR_Rotate_90 | RR_Rotate_270)) != 0; }

// The screen must hold every lit CRTC: the bounding box of all of them, with
// `crtc` taken as width x height.
QSize screenNeeded(Connection& c, RRCrtc crtc, int x, int y, int width, int height, Rotation rotation)
{
    if (sideways(rotation))
        std::swap(width, height);
    int w = x + width, h = y + height;
    for (int i = 0; i < c.res()->ncrtc; ++i) {
        const RRCrtc other = c.res()->crtcs[i];
        if (other == crtc)
            continue;
        if (XRRCrtcInfo* info = XRRGetCrtcInfo(c.dpy(), c.res(), other)) {
            if (info->mode) {
                w = std::max(w, info->x + static_cast<int>(info->width));
                h = std::max(h, info->y + static_cast<int>(info->height));
            }
            XRRFreeCrtcInfo(info);
        }
    }
    return {w, h};
}

// Sets the screen size. Without a physical size to give, the current one is
// scaled with it so that the server's idea of dots per inch does not change.
void setScreenSize(Connection& c, QSize size, QSize mm = {})
{
    Display* d = c.dpy();
    const int screen = DefaultScreen(d);
    if (mm.isEmpty()) {
        const int curW = DisplayWidth(d, screen), curH = DisplayHeight(d, screen);
        mm.setWidth(curW > 0 ? DisplayWidthMM(d, screen) * size.width() / curW : 0);
        mm.setHeight(curH > 0 ? DisplayHeightMM(d, screen) * size.height() / curH : 0);
    }
    XRRSetScreenSize(d, c.root(), size.width(), size.height(), std::max(mm.width(), 1), std::max(mm.height(), 1));
}

// Applies one CRTC configuration, growing the screen first when the CRTC
// needs more room and shrinking it after when it needs less. `finalScreen`
// is the screen size to end with, `finalMm` its physical size when known.
bool applyCrtc(Connection& c, RRCrtc crtc, int x, int y, RRMode mode, Rotation rotation, RROutput* outputs,
               int noutputs, QSize finalScreen, QSize finalMm = {})
{
    Display* d = c.dpy();
    const int screen = DefaultScreen(d);
    const QSize start(DisplayWidth(d, screen), DisplayHeight(d, screen));
    const QSize roomy(std::max(start.width(), finalScreen.width()), std::max(start.height(), finalScreen.height()));
    // What the CRTC shows now, to put back if a later step is refused: a
    // server may take the CRTC's new mode and then refuse the screen size
    // (XWayland does), which would leave the monitor half switched.
    XRRCrtcInfo* before = XRRGetCrtcInfo(d, c.res(), crtc);
    if (!before)
        return false;
    XGrabServer(d);
    if (roomy != start)
        setScreenSize(c, roomy);
    const Status status = XRRSetCrtcConfig(d, c.res(), crtc, CurrentTime, x, y, mode, rotation, outputs, noutputs);
    const bool crtcSet = status == RRSetConfigSuccess && c.sync();
    bool ok = crtcSet;
    if (ok && finalScreen != roomy) {
        setScreenSize(c, finalScreen, finalMm);
        ok = c.sync();
    }
    if (!ok) {
        if (crtcSet) {
            XRRSetCrtcConfig(d, c.res(), crtc, CurrentTime, before->x, before->y, before->mode, before->rotation,
                             before->outputs, before->noutput);
            c.sync();
        }
        const QSize now(DisplayWidth(d, screen), DisplayHeight(d, screen));
        if (now != start) {
            setScreenSize(c, start);
            c.sync();
        }
    }
    XRRFreeCrtcInfo(before);
    XUngrabServer(d);
    c.sync();
    return ok;
}

// A mode of width x height at 60 Hz, with VESA's 800 x 600 porches and sync
// widths; only used when the output lists no mode of that size.
XRRModeInfo makeMode(int width, int height, char* name)
{
    XRRModeInfo m;
    std::memset(&m, 0, sizeof m);
    m.width = static_cast<unsigned>(width);
    m.height = static_cast<unsigned>(height);
    m.hSyncStart = m.width + 40;
    m.hSyncEnd = m.hSyncStart + 128;
    m.hTotal = m.hSyncEnd + 88;
    m.vSyncStart = m.height + 1;
    m.vSyncEnd = m.vSyncStart + 4;
    m.vTotal = m.vSyncEnd + 23;
    m.dotClock = static_cast<unsigned long>(m.hTotal) * m.vTotal * 60;
    m.modeFlags = RR_HSyncPositive | RR_VSyncPositive;
    m.name = name;
    m.nameLength = static_cast<unsigned>(std::strlen(name));
    return m;
}

} // namespace

DisplayMode::DisplayMode(std::string display)
    : m_display(std::move(display))
{
}

bool DisplayMode::available() const { return Connection(m_display).usable(); }

QSize DisplayMode::currentSize() const
{
    Connection c(m_display);
    if (!c.usable())
        return {};
    return {static_cast<int>(c.crtcInfo()->width), static_cast<int>(c.crtcInfo()->height)};
}

bool DisplayMode::switchTo(int width, int height)
{
    Connection c(m_display);
    if (!c.usable() || width <= 0 || height <= 0)
        return false;
    XRRCrtcInfo* crtc = c.crtcInfo();
    XRROutputInfo* out = c.outputInfo();

    // A mode of that size the output already offers, interlaced ones last.
    RRMode mode = 0;
    for (int pass = 0; pass < 2 && !mode; ++pass)
        for (int i = 0; i < out->nmode && !mode; ++i)
            if (const XRRModeInfo* m = c.modeInfo(out->modes[i]); m && int(m->width) == width
                && int(m->height) == height && (pass == 1 || !(m->modeFlags & RR_Interlace)))
                mode = m->id;

    RRMode added = 0;
    if (!mode) {
        std::string name = std::to_string(width) + "x" + std::to_string(height) + "_60.00";
        XRRModeInfo info = makeMode(width, height, name.data());
        added = XRRCreateMode(c.dpy(), c.root(), &info);
        if (!c.sync() || !added)
            return false;
        XRRAddOutputMode(c.dpy(), c.output(), added);
        if (!c.sync()) {
            XRRDestroyMode(c.dpy(), added);
            c.sync();
            return false;
        }
        mode = added;
    }

    Original now;
    now.crtc = out->crtc;
    now.mode = crtc->mode;
    now.x = crtc->x;
    now.y = crtc->y;
    now.rotation = crtc->rotation;
    now.outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
    {
        Display* d = c.dpy();
        const int screen = DefaultScreen(d);
        now.screenWidth = DisplayWidth(d, screen);
        now.screenHeight = DisplayHeight(d, screen);
        now.screenWidthMm = DisplayWidthMM(d, screen);
        now.screenHeightMm = DisplayHeightMM(d, screen);
    }

    const QSize screen = screenNeeded(c, out->crtc, crtc->x, crtc->y, width, height, crtc->rotation);
    const bool ok =
        applyCrtc(c, out->crtc, crtc->x, crtc->y, mode, crtc->rotation, crtc->outputs, crtc->noutput, screen);
    if (!ok) {
        if (added) {
            XRRDeleteOutputMode(c.dpy(), c.output(), added);
            XRRDestroyMode(c.dpy(), added);
            c.sync();
        }
        return false;
    }
    // A second switch keeps the record of the first: restore goes back to the
    // user's own mode, not to an intermediate one.
    if (!m_switched) {
        m_original = std::move(now);
        m_switched = true;
    }
    if (added)
        m_added.emplace_back(added, c.output());
    return true;
}

bool DisplayMode::restore()
{
    if (!m_switched)
        return true;
    Connection c(m_display);
    if (!c.usable())
        return false;
    std::vector<RROutput> outputs(m_original.outputs.begin(), m_original.outputs.end());
    const bool ok = applyCrtc(c, m_original.crtc, m_original.x, m_original.y, m_original.mode,
                              static_cast<Rotation>(m_original.rotation), outputs.data(),
                              static_cast<int>(outputs.size()), QSize(m_original.screenWidth, m_original.screenHeight),
                              QSize(m_original.screenWidthMm, m_original.screenHeightMm));
    if (!ok)
        return false;
    // Tidy up the modes this game added; a failure leaves an unused mode.
    for (const auto& [mode, output] : m_added) {
        XRRDeleteOutputMode(c.dpy(), output, mode);
        XRRDestroyMode(c.dpy(), mode);
    }
    c.sync();
    m_added.clear();
    m_switched = false;
    return true;
}

} // namespace morvessa

#pragma once

#include <QSize>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace morvessa {

// The display mode of the primary output of an X server, switched through
// RandR. The switch is dynamic: nothing is written to the user's saved
// configuration, and restore() gives back the mode that was in force before
// the first switch. Each call opens its own short X connection, so the object
// holds only the record of what to give back.
class DisplayMode {
public:
    // `display` names the X server ("" for $DISPLAY).
    explicit DisplayMode(std::string display = {});

    // Switches the primary output to width x height, adding such a mode to
    // the output when it lists none. False when the server has no usable
    // RandR (1.2 or later) or refuses the change; the display is then as it
    // was.
    bool switchTo(int width, int height);
    // Back to the mode recorded at the first switch; does nothing when there
    // was no switch. False when that fails.
    bool restore();
    bool switched() const { return m_switched; }

    // Whether the server has a RandR (1.2 or later) with a lit output to
    // switch: a switch can be tried. It may still be refused (XWayland
    // takes the mode and refuses the screen size; it is then undone).
    bool available() const;

    // The size of the primary output's current mode, as RandR reports it;
    // empty when there is no RandR.
    QSize currentSize() const;

private:
    struct Original {
        unsigned long crtc = 0;
        unsigned long mode = 0;
        int x = 0, y = 0;
        unsigned short rotation = 1;
        std::vector<unsigned long> outputs;
        int screenWidth = 0, screenHeight = 0;
        int screenWidthMm = 0, screenHeightMm = 0;
    };

    std::string m_display;
    bool m_switched = false;
    Original m_original;
    // Modes this object added to an output (mode, output), taken away again
    // on restore.
    std::vector<std::pair<unsigned long, unsigned long>> m_added;
};

} // namespace morvessa

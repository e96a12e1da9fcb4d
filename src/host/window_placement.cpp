#include "host/window_placement.h"

#include <cmath>

namespace sorvane {

int captionMarginTwips(float tppy, int captionHeightPx) {
    return static_cast<int>(std::nearbyint(tppy * static_cast<float>(captionHeightPx) + tppy * 10));
}

TwipRect placeMeterWindow(const StoredGeometry& stored, const ScreenTwips& screen) {
    TwipRect r;
    r.width = stored.widthPx ? *stored.widthPx * screen.tppx : 928 / 1.34f * screen.tppy;
    r.height = stored.heightPx ? *stored.heightPx * screen.tppy : 479 / 1.34f * screen.tppy;
    r.left = stored.leftPx ? *stored.leftPx * screen.tppx : (screen.width - r.width) / 2;
    r.top = stored.topPx ? *stored.topPx * screen.tppy
                         : screen.height - r.height / 2 - 2.0f * screen.captionMargin;
    if (r.top < 0) {
        r.top = 0;
    }
    if (r.left < -(r.width / 2)) {
        r.left = -(r.width / 2);
    }
    if (r.left + r.width > screen.width) {
        r.left = screen.width - r.width;
    }
    if (r.top + r.height > screen.height) {
        r.top = screen.height - r.height - static_cast<float>(screen.captionMargin);
    }
    if (r.top < 0) {
        r.top = 0;
    }
    return r;
}

} // namespace sorvane

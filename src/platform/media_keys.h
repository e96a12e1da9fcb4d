#pragma once

namespace sorvane {

enum class MediaKey { PlayPause, Previous, Next };

// One press and release of the media key, as a keyboard's media key sends it: the keysym
// XF86AudioPlay, XF86AudioPrev or XF86AudioNext, injected through XTest on the program's X
// display, so whatever player listens for media keys hears it. False (with a warning on
// standard error) when no X display or no XTest is there; nothing else happens then.
bool sendMediaKey(MediaKey key);

} // namespace sorvane

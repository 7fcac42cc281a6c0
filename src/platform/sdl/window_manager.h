// Whether a window manager is there to carry out a full-screen request.
#pragma once

// On X11 a full-screen request is a message to the window manager; with none running (a bare
// `xinit`, a kiosk) nothing answers it and the window keeps its size, so the game covers the
// screen itself. Elsewhere the system itself always answers. Asked once SDL's video is started.
bool windowManagerHandlesFullscreen();

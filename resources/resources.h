// SPDX-License-Identifier: GPL-3.0-or-later
// The program's built-in pictures: the icon MAINICON (":/resources/MAINICON.ico")
// and the drive list's glyphs (":/resources/glyphs/<type>.png").
#pragma once

namespace quillamet {

// Makes the pictures reachable under ":/resources". They live in a static
// library, so nothing registers them until this runs; calling it again is
// harmless.
void initResources();

// The program's id on the desktop: the name of its desktop entry without
// ".desktop", which is also the name of its icon and its AppStream id.
const char *desktopId();

}  // namespace quillamet

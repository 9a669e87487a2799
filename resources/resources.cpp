// SPDX-License-Identifier: GPL-3.0-or-later
// Registers the resource file compiled into this library; the desktop id.
#include "resources/resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE names a function at global scope, so it cannot be used
// inside a namespace.
static void registerQuillametResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace quillamet {

void initResources()
{
    static const bool registered = (registerQuillametResources(), true);
    (void)registered;
}

const char *desktopId()
{
    return QUILLAMET_APP_ID;
}

}  // namespace quillamet

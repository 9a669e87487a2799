// SPDX-License-Identifier: GPL-3.0-or-later
// Child program of the start-up benchmark: Quillamet's own start, as its main
// block does it, on a volume that is the current directory (where the
// benchmark has put the data file), until the first picture is painted.
#include "bench/viewer_firstpaint.h"

#include "viewer/application.h"
#include "viewer/main.h"

#include <QDir>
#include <QFileInfo>

namespace {

class CurrentDirectoryVolume : public quillamet::VolumeSource {
public:
    QList<quillamet::Volume> volumes() override
    {
        return {{QFileInfo(QDir::currentPath()).canonicalFilePath(), quillamet::VolumeType::Fixed, {}, {}}};
    }
};

}  // namespace

int main(int argc, char *argv[])
{
    quillamet::TApplication Application(argc, argv);
    Application.CreateForm(quillamet::MainForm, std::make_unique<CurrentDirectoryVolume>());
    const FirstPaint watch(quillamet::MainForm->Image1, [] { return !quillamet::MainForm->Image1->Bitmap().Empty(); });
    return Application.Run();
}

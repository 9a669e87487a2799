// Quillamet's main block: the application object, its one window on the
// system's volumes, and the event loop. The program reads no command line.
#include "viewer/application.h"
#include "viewer/main.h"
#include "viewer/volumes.h"

int main(int argc, char *argv[])
{
    quillamet::TApplication Application(argc, argv);
    Application.CreateForm(quillamet::MainForm, quillamet::systemVolumes());
    return Application.Run();
}

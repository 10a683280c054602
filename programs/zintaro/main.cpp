// Zintaro: the colour-proofing viewer, a program of its own beside Tessalin4.
#include "foundation/errors/errorreport.h"
#include "imaging/include/hvz/imaging.h"
#include "viewer/proofviewerapp.h"

int main(int argc, char **argv)
{
    RegisterImagingClasses();
    StartFoundation();
    CProofViewerApp app(argc, argv);
    if (!app.InitInstance())
        return 1;
    app.exec();
    return app.ExitInstance();
}

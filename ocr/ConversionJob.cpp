// The conversion job.
#include "DudeRIZApp.h"
#include "OcrOperations.h"

int apiOcr(CStringArray* images, CStringArray* outputs)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return 1;
}

// Loading and binding the adaptor, starting the engine.
#include "DudeRIZApp.h"

int CDudeRIZApp::LoadAdaptor() { return 0; }

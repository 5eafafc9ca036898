// The test hook's check, called where the framework allocates (FwkInjectFault arms it).
#pragma once

void FwkCheckFault();

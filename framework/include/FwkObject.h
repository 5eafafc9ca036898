// Root of the framework's class tree.
#pragma once
#include "FwkDefs.h"

class FWK_API CObject
{
public:
    virtual ~CObject();
protected:
    CObject() {}
private:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// Root of the framework's class tree, laid out as the host's framework (its release build, in its
// DLL form) lays out its own: a host that catches one of our exceptions, or holds one of our
// arrays, calls these virtual slots by their position.
#pragma once
#include "FwkDefs.h"
#include <cstddef>

class CObject;
class CArchive; // never defined: nothing here serializes, the slot only keeps its place

// The run-time class record. The base class is reached through a function, as in the host
// framework's DLL form, so a host's IsKindOf walks our chain to its end; it compares addresses, so
// it never finds its own classes in it.
struct FWK_API CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (PASCAL* m_pfnCreateObject)();
    CRuntimeClass* (PASCAL* m_pfnGetBaseClass)();
    CRuntimeClass* m_pNextClass;
    const void* m_pClassInit;

    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                         \
public:                                                     \
    static CRuntimeClass class##class_name;                 \
    static CRuntimeClass* PASCAL _GetBaseClass();           \
    CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                           \
    CRuntimeClass* PASCAL class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); } \
    CRuntimeClass class_name::class##class_name = {                                              \
        #class_name, sizeof(class_name), 0xFFFF, nullptr, &class_name::_GetBaseClass, nullptr, nullptr }; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

// Slots in the host framework's order: GetRuntimeClass, the destructor, Serialize (its debug-only
// slots are not in a release build). Objects come from the C runtime's heap, the one the host's
// framework allocates its objects from, so whichever side deletes one frees it there.
class FWK_API CObject
{
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);

    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    // Out of memory: the memory exception, never a null object.
    static void* operator new(size_t nSize);
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept;
    static void operator delete(void*, void*) noexcept {}

    static CRuntimeClass classCObject;
protected:
    CObject() {}
private:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

static_assert(sizeof(CObject) == sizeof(void*), "CObject is its vtable pointer");
static_assert(sizeof(CRuntimeClass) == 7 * sizeof(void*), "the run-time class record is shared with the host");

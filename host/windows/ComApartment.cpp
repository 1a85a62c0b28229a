#include "ComApartment.h"

#include <objbase.h>

ComApartment::ComApartment()
{
    // S_FALSE (already initialised on this thread) also needs a matching CoUninitialize.
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    m_initialised = SUCCEEDED(result);
}

ComApartment::~ComApartment()
{
    if (m_initialised)
        CoUninitialize();
}

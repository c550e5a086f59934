// The four exports of the Postwick2 library.
#include "messaging/class_factory.h"

#include <QtGlobal>

using component::CLSID;
using component::HRESULT;
using component::IID;

extern "C" {

Q_DECL_EXPORT HRESULT DllGetClassObject(const CLSID *clsid, const IID *iid, void **object)
{
    if (!clsid || !iid || !object)
        return component::E_POINTER;
    return messaging::getClassObject(*clsid, *iid, object);
}

Q_DECL_EXPORT HRESULT DllRegisterServer()
{
    return messaging::registerServer(
        component::moduleFileName(reinterpret_cast<const void *>(&DllRegisterServer)));
}

Q_DECL_EXPORT HRESULT DllUnregisterServer()
{
    return messaging::unregisterServer();
}

Q_DECL_EXPORT HRESULT DllCanUnloadNow()
{
    return messaging::canUnloadNow();
}
}

/*
 * Implements the component server side of cAppMessager. A single static factory object hands out
 * new instances, and the class table entry is written or removed through the component platform.
 * Unloading is allowed only when no instance is alive and no lock is held.
 */
#include "messaging/class_factory.h"

#include "messaging/app_messager.h"

namespace messaging {

namespace {

// Net count of LockServer calls; canUnloadNow needs it to be zero as well as liveCount.
int g_locks = 0;

class Factory final : public component::IClassFactory
{
public:
    component::HRESULT QueryInterface(const component::IID &iid, void **object) override
    {
        if (!object)
            return component::E_POINTER;
        if (iid == component::IID_IUnknown || iid == component::IID_IClassFactory) {
            *object = static_cast<component::IClassFactory *>(this);
            return component::S_OK;
        }
        *object = nullptr;
        return component::E_NOINTERFACE;
    }
    // The factory lives as long as the library.
    quint32 AddRef() override { return 2; }
    quint32 Release() override { return 1; }

    component::HRESULT CreateInstance(component::IUnknown *outer, const component::IID &iid,
                                      void **object) override
    {
        if (!object)
            return component::E_POINTER;
        *object = nullptr;
        if (outer)
            return component::CLASS_E_NOAGGREGATION;
        auto *instance = new cAppMessager;
        const component::HRESULT hr = instance->QueryInterface(iid, object);
        // Gives up the reference the instance was created with, so after a successful
        // QueryInterface the caller's pointer is what keeps the instance alive.
        instance->Release();
        return hr;
    }
    component::HRESULT LockServer(bool lock) override
    {
        g_locks += lock ? 1 : -1;
        return component::S_OK;
    }
};

Factory g_factory;

} // namespace

component::HRESULT getClassObject(const component::CLSID &clsid, const component::IID &iid,
                                  void **object)
{
    if (!object)
        return component::E_POINTER;
    *object = nullptr;
    // Only cAppMessager's class is served; any other CLSID fails before the factory is asked.
    if (clsid != Postwick2::CLSID_cAppMessager)
        return component::CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}

component::HRESULT registerServer(const QString &libraryFile)
{
    if (libraryFile.isEmpty())
        return component::SELFREG_E_CLASS;
    return component::registerClass(Postwick2::CLSID_cAppMessager, libraryFile,
                                    QStringLiteral("Postwick2.cAppMessager"));
}

component::HRESULT unregisterServer()
{
    return component::unregisterClass(Postwick2::CLSID_cAppMessager);
}

component::HRESULT canUnloadNow()
{
    return cAppMessager::liveCount() == 0 && g_locks == 0 ? component::S_OK : component::S_FALSE;
}

} // namespace messaging

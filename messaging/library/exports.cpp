// The four exports of the Postwick2 library, and its version.
#include "messaging/class_factory.h"

#include <QtGlobal>

#include <cstdint>

using component::CLSID;
using component::HRESULT;
using component::IID;

namespace {

// The library's file and product version as an ELF note (name "Postwick2", type 1, the version
// text), so that `readelf -n Postwick2.so` shows it without loading the library.
struct VersionNote
{
    std::uint32_t nameSize = 10;
    std::uint32_t descSize = 5;
    std::uint32_t type = 1;
    char name[12] = "Postwick2";
    char desc[8] = "1.00";
};
[[gnu::used, gnu::section(".note.Postwick2.version"),
  gnu::aligned(4)]] const VersionNote versionNote;

} // namespace

extern "C" {

// The same version for a program that loads the library.
Q_DECL_EXPORT extern const char Postwick2_version[] = "1.00";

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

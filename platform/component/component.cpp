#include "platform/component/component.h"

#include "platform/registry/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace component {

namespace {

const QString Table = QStringLiteral("Classes");
const QString PathValue = QStringLiteral("InprocServer32");
const QString NameValue = QStringLiteral("Name");

QString section(const CLSID &clsid)
{
    return clsid.toString(QUuid::WithBraces).toUpper();
}

} // namespace

HRESULT registerClass(const CLSID &clsid, const QString &libraryPath, const QString &name)
{
    if (clsid.isNull() || libraryPath.isEmpty())
        return E_INVALIDARG;
    try {
        registry::SaveSetting(Table, section(clsid), PathValue,
                              QFileInfo(libraryPath).absoluteFilePath());
        registry::SaveSetting(Table, section(clsid), NameValue, name);
    } catch (const registry::Error &) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT unregisterClass(const CLSID &clsid)
{
    try {
        registry::DeleteSetting(Table, section(clsid));
    } catch (const registry::Error &) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

QString classLibrary(const CLSID &clsid)
{
    return registry::GetSetting(Table, section(clsid), PathValue);
}

HRESULT CoCreateInstance(const CLSID &clsid, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const QString path = classLibrary(clsid);
    if (path.isEmpty())
        return REGDB_E_CLASSNOTREG;
    // The library stays loaded for the rest of the process: objects and their code outlive
    // this call, as do the library's timers and windows.
    QLibrary library(path);
    if (!library.load())
        return CO_E_DLLNOTFOUND;
    auto getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(library.resolve("DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    IClassFactory *factory = nullptr;
    HRESULT hr = getClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void **>(&factory));
    if (FAILED(hr) || !factory)
        return FAILED(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE;
    hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

HRESULT registerServer(const QString &libraryPath, bool unregister, QString *error)
{
    QLibrary library(QFileInfo(libraryPath).absoluteFilePath());
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return CO_E_DLLNOTFOUND;
    }
    const char *entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<DllRegisterServerFn>(library.resolve(entry));
    if (!fn) {
        if (error)
            *error = QStringLiteral("%1 is not exported").arg(QLatin1String(entry));
        return CO_E_ERRORINDLL;
    }
    return fn();
}

QString moduleFileName(const void *address)
{
    Dl_info info{};
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return QString();
    QString file = QFile::decodeName(info.dli_fname);
    QFileInfo fi(file);
    if (fi.isRelative()) {
        // The main program is reported by the name it was started with.
        const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        if (!self.isEmpty() && QFileInfo(self).fileName() == fi.fileName())
            return self;
    }
    return fi.absoluteFilePath();
}

} // namespace component

/*
 * Provides a small in-process component runtime on top of the settings store and the dynamic
 * loader. Each class is recorded in the "Classes" table under its braced, upper-case CLSID, with
 * an absolute library path and a display name. CoCreateInstance reads that path and refuses
 * missing files and libraries that need an absent address sanitizer. It then loads the library,
 * asks its DllGetClassObject for a factory and has the factory create the object. registerServer
 * calls a library's own registration export, and moduleFileName maps a code address to the file
 * that holds it.
 */
#include "platform/component/component.h"

#include "platform/registry/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <cstring>

#include <dlfcn.h>
#include <elf.h>

namespace component {

namespace {

const QString Table = QStringLiteral("Classes");
const QString PathValue = QStringLiteral("InprocServer32");
const QString NameValue = QStringLiteral("Name");

QString section(const CLSID &clsid)
{
    // Braces and capitals give one fixed key per CLSID, which all three table functions share.
    return clsid.toString(QUuid::WithBraces).toUpper();
}

// Whether the ELF file at `path` needs the address sanitizer's runtime while this process runs
// without it: loading it would end the process.
bool needsAbsentSanitizer(const QString &path)
{
    // A process that already has the sanitizer runtime can load such a library, so the file is not
    // inspected.
    if (::dlsym(RTLD_DEFAULT, "__asan_init"))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The dynamic section's needed libraries: names in the dynamic string table.
    uchar *map = file.map(0, file.size());
    // A file that cannot be mapped, is not 64-bit ELF, or has section headers past its end yields
    // false, leaving the decision to the loader.
    if (!map || file.size() < qint64(sizeof(Elf64_Ehdr)))
        return false;
    const qint64 size = file.size();
    const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(map);
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
        eh->e_shoff == 0 || eh->e_shentsize != sizeof(Elf64_Shdr) ||
        qint64(eh->e_shoff) + qint64(eh->e_shnum) * qint64(sizeof(Elf64_Shdr)) > size)
        return false;
    const auto *sh = reinterpret_cast<const Elf64_Shdr *>(map + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        // Only the dynamic section matters; its sh_link names the string table that holds the
        // needed library names.
        if (sh[i].sh_type != SHT_DYNAMIC || sh[i].sh_link >= eh->e_shnum)
            continue;
        const Elf64_Shdr &dyn = sh[i];
        const Elf64_Shdr &str = sh[dyn.sh_link];
        if (qint64(dyn.sh_offset + dyn.sh_size) > size ||
            qint64(str.sh_offset + str.sh_size) > size)
            return false;
        const auto *d = reinterpret_cast<const Elf64_Dyn *>(map + dyn.sh_offset);
        for (size_t k = 0; k < dyn.sh_size / sizeof(Elf64_Dyn) && d[k].d_tag != DT_NULL; ++k) {
            if (d[k].d_tag != DT_NEEDED || d[k].d_un.d_val >= str.sh_size)
                continue;
            const char *name =
                reinterpret_cast<const char *>(map + str.sh_offset + d[k].d_un.d_val);
            const size_t room = size_t(str.sh_size - d[k].d_un.d_val);
            // room is the number of bytes left in the string table from the name onward; requiring
            // more than 10 means the compare has read all ten prefix bytes inside the table.
            if (std::strncmp(name, "libasan.so", qMin<size_t>(room, 10)) == 0 && room > 10)
                return true;
        }
    }
    return false;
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
        // Removes the whole section, both the path and the name.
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
    return CoCreateInstance(clsid, iid, object, nullptr);
}

HRESULT CoCreateInstance(const CLSID &clsid, const IID &iid, void **object, QString *why)
{
    auto fail = [why](HRESULT hr, const QString &text) {
        if (why)
            *why = text;
        return hr;
    };
    if (!object)
        return fail(E_POINTER, QStringLiteral("no place for the object"));
    *object = nullptr;
    const QString path = classLibrary(clsid);
    if (path.isEmpty())
        return fail(REGDB_E_CLASSNOTREG, QStringLiteral("the class %1 is not registered")
                                             .arg(clsid.toString(QUuid::WithBraces).toUpper()));
    if (!QFileInfo(path).isFile())
        return fail(CO_E_DLLNOTFOUND, QStringLiteral("its library %1 does not exist").arg(path));
    // Checked before loading, since loading such a library would end this process rather than
    // return an error.
    if (needsAbsentSanitizer(path))
        return fail(CO_E_DLLNOTFOUND,
                    QStringLiteral("its library %1 cannot be loaded: it is built with the address "
                                   "sanitizer and this program is not")
                        .arg(path));
    // The library stays loaded for the rest of the process: objects and their code outlive
    // this call, as do the library's timers and windows.
    QLibrary library(path);
    if (!library.load())
        return fail(
            CO_E_DLLNOTFOUND,
            QStringLiteral("its library %1 cannot be loaded: %2").arg(path, library.errorString()));
    auto getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(library.resolve("DllGetClassObject"));
    if (!getClassObject)
        return fail(CO_E_ERRORINDLL,
                    QStringLiteral("its library %1 does not export DllGetClassObject").arg(path));
    IClassFactory *factory = nullptr;
    HRESULT hr = getClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void **>(&factory));
    if (FAILED(hr) || !factory)
        return fail(FAILED(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE,
                    QStringLiteral("its library %1 has no factory for it (0x%2)")
                        .arg(path)
                        .arg(quint32(FAILED(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE), 8, 16,
                             QLatin1Char('0')));
    hr = factory->CreateInstance(nullptr, iid, object);
    // The factory is released whether or not creation succeeded, so the caller is left holding
    // only the object.
    factory->Release();
    if (FAILED(hr)) {
        *object = nullptr;
        return fail(hr, QStringLiteral("its factory refused to make it (0x%1)")
                            .arg(quint32(hr), 8, 16, QLatin1Char('0')));
    }
    return hr;
}

HRESULT registerServer(const QString &libraryPath, bool unregister, QString *error)
{
    // The QLibrary goes out of scope without unload, so the library stays loaded after the export
    // returns.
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
    // A relative name is matched against the executable's file name only; when the two differ, the
    // path is resolved against the current directory.
    if (fi.isRelative()) {
        // The main program is reported by the name it was started with.
        const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        if (!self.isEmpty() && QFileInfo(self).fileName() == fi.fileName())
            return self;
    }
    return fi.absoluteFilePath();
}

} // namespace component

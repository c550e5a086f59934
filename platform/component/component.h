#pragma once
// The component system: objects behind interfaces with explicit reference counting, classes
// created by their class identifier from the library that a per-user class table names, and
// events delivered to sinks that a client advises on a connection point.
//
// A library that serves classes exports four C functions (see the typedefs below). Its
// DllRegisterServer writes its classes into the table with registerClass(); regsvr calls it.
#include <QString>
#include <QUuid>

namespace component {

using HRESULT = qint32;
using IID = QUuid;
using CLSID = QUuid;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT E_POINTER = HRESULT(0x80004003);
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
constexpr HRESULT CONNECT_E_NOCONNECTION = HRESULT(0x80040200);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = HRESULT(0x80040202);
constexpr HRESULT CO_E_DLLNOTFOUND = HRESULT(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = HRESULT(0x800401F9);
constexpr HRESULT SELFREG_E_CLASS = HRESULT(0x80040201);

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// Identifiers of the system's own base interfaces.
constexpr IID IID_IUnknown{0x6b1c2a10, 0x4f0e, 0x4d2a, 0x9a, 0x61, 0x3c,
                           0x52,       0x0e,   0x11,   0x7d, 0x01};
constexpr IID IID_IClassFactory{0x6b1c2a10, 0x4f0e, 0x4d2a, 0x9a, 0x61, 0x3c,
                                0x52,       0x0e,   0x11,   0x7d, 0x02};
constexpr IID IID_IConnectionPointContainer{0x6b1c2a10, 0x4f0e, 0x4d2a, 0x9a, 0x61, 0x3c,
                                            0x52,       0x0e,   0x11,   0x7d, 0x03};
constexpr IID IID_IConnectionPoint{0x6b1c2a10, 0x4f0e, 0x4d2a, 0x9a, 0x61, 0x3c,
                                   0x52,       0x0e,   0x11,   0x7d, 0x04};

class IUnknown
{
public:
    // On success *object holds an added reference.
    virtual HRESULT QueryInterface(const IID &iid, void **object) = 0;
    virtual quint32 AddRef() = 0;
    virtual quint32 Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown
{
public:
    virtual HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

class IConnectionPoint : public IUnknown
{
public:
    // The point keeps a reference to the sink's event interface until Unadvise.
    virtual HRESULT Advise(IUnknown *sink, quint32 *cookie) = 0;
    virtual HRESULT Unadvise(quint32 cookie) = 0;
};

class IConnectionPointContainer : public IUnknown
{
public:
    virtual HRESULT FindConnectionPoint(const IID &eventIid, IConnectionPoint **point) = 0;
};

// The exports of a library that serves classes.
extern "C" {
using DllGetClassObjectFn = HRESULT (*)(const CLSID *clsid, const IID *iid, void **object);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
using DllCanUnloadNowFn = HRESULT (*)();
}

// A counted reference that releases what it holds.
template<class T> class Ptr
{
public:
    Ptr() = default;
    ~Ptr() { reset(); }
    Ptr(const Ptr &o)
        : m_p(o.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    Ptr &operator=(const Ptr &o)
    {
        if (o.m_p)
            o.m_p->AddRef();
        reset();
        m_p = o.m_p;
        return *this;
    }
    void reset()
    {
        if (T *p = m_p) {
            m_p = nullptr;
            p->Release();
        }
    }
    // For functions that hand out a reference through a void** or T**.
    void **put()
    {
        reset();
        return reinterpret_cast<void **>(&m_p);
    }
    T **putTyped()
    {
        reset();
        return &m_p;
    }
    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T *m_p = nullptr;
};

// The class table. registerClass writes the library file for a class id (absolute path);
// unregisterClass removes the entry; classLibrary reads it (empty when not registered).
HRESULT registerClass(const CLSID &clsid, const QString &libraryPath, const QString &name);
HRESULT unregisterClass(const CLSID &clsid);
QString classLibrary(const CLSID &clsid);

// Creates an object of a registered class: loads its library, asks DllGetClassObject for the
// class factory and the factory for `iid`. REGDB_E_CLASSNOTREG when the class is not in the
// table, CO_E_DLLNOTFOUND when its library cannot be loaded, CO_E_ERRORINDLL when the library
// lacks the export. *object is null on every failure.
HRESULT CoCreateInstance(const CLSID &clsid, const IID &iid, void **object);
// The same; on failure `why` receives a short text of the cause (not registered, the library
// file missing, not loadable and the loader's reason, no factory export, the factory's refusal).
// A library built with the address sanitizer is not loaded into a program without it (the
// sanitizer would end the program at the load): it counts as not loadable.
HRESULT CoCreateInstance(const CLSID &clsid, const IID &iid, void **object, QString *why);

// Loads a library and calls its DllRegisterServer or DllUnregisterServer.
HRESULT registerServer(const QString &libraryPath, bool unregister = false,
                       QString *error = nullptr);

// The absolute file of the module (executable or library) that holds `address`.
QString moduleFileName(const void *address);

} // namespace component

/*
 * cAppMessager passes text between applications by window messages. When listening, it creates a
 * hidden window and a subclassed static control and publishes the control's handle in the registry
 * under its application key. A sender looks the target's handle up by key and sends WM_SETTEXT
 * carrying "mode|sender key|message" in Latin-1, waiting or using a timeout. Message takes each
 * arrival: sync ones go at once to every sink advised through the EventPoint connection point, and
 * async ones are queued and delivered by ProcessMessages on a timer. A module-wide counter tracks
 * live instances.
 */
#include "messaging/app_messager.h"

#include "messaging/m_app_messager.h"
#include "platform/registry/registry.h"

#include <vector>

using namespace Postwick2;
using component::HRESULT;
using component::IID;

namespace {
const QString Store = QStringLiteral("AppMessage");
const QString Handles = QStringLiteral("Handles");
// Raised by each constructor and lowered by each destructor; liveCount returns it.
int g_live = 0;
} // namespace

cAppMessager::cAppMessager()
{
    ++g_live;
}

// Every advised sink is released and both windows are destroyed before the registry entry is
// considered.
cAppMessager::~cAppMessager()
{
    // Everything here ignores its errors.
    for (auto &[cookie, sink] : m_events.sinks)
        sink->Release();
    m_events.sinks.clear();
    if (ControlHandle)
        winmsg::DestroyWindow(ControlHandle);
    if (WindowHandle)
        winmsg::DestroyWindow(WindowHandle);
    // Delete the published value only while it is still this instance's: another instance
    // under the same key may have published its own handle since.
    try {
        // If this instance published 4000 and another has since written 5000 under the same key,
        // the entry stays.
        if (!ApplicationKey.isEmpty() &&
            registry::GetSetting(Store, Handles, ApplicationKey, QStringLiteral("0")) ==
                QString::number(ControlHandle))
            registry::DeleteSetting(Store, Handles, ApplicationKey);
    } catch (...) {
    }
    --g_live;
}

int cAppMessager::liveCount()
{
    return g_live;
}

HRESULT cAppMessager::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return component::E_POINTER;
    // IUnknown and the class interface return the same pointer. Every success adds a reference for
    // the caller.
    if (iid == component::IID_IUnknown || iid == IID__cAppMessager)
        *object = static_cast<_cAppMessager *>(this);
    else if (iid == IID__IAppMessage)
        *object = static_cast<_IAppMessage *>(this);
    else if (iid == component::IID_IConnectionPointContainer)
        *object = static_cast<component::IConnectionPointContainer *>(this);
    else {
        *object = nullptr;
        return component::E_NOINTERFACE;
    }
    AddRef();
    return component::S_OK;
}

quint32 cAppMessager::AddRef()
{
    return ++m_refs;
}

quint32 cAppMessager::Release()
{
    const quint32 left = --m_refs;
    // The last Release deletes the object, so nothing may touch members after it.
    if (left == 0)
        delete this;
    return left;
}

void cAppMessager::LogEvent(const QString &text)
{
    if (LogEvents)
        mAppMessager::WriteLogFile(text);
}

void cAppMessager::publish(const QString &key)
{
    // The handle is written as decimal text. A key set before listening publishes "0", which
    // GetHandle reads as no application.
    registry::SaveSetting(Store, Handles, key, QString::number(ControlHandle));
}

HRESULT cAppMessager::put_LogEvents(bool value)
{
    LogEvents = value;
    return component::S_OK;
}

HRESULT cAppMessager::put_Timeout(qint32 value)
{
    Timeout = value;
    return component::S_OK;
}

HRESULT cAppMessager::put_ThreadMode(eThreadMode value)
{
    ThreadMode = value;
    return component::S_OK;
}

HRESULT cAppMessager::put_Listening(bool value)
{
    Listening = value;
    // The windows are made only once. Turning Listening off leaves them, and turning it on again
    // reuses them.
    if (Listening && ControlHandle == 0) {
        ControlHandle = CreateWindows();
        try {
            publish(ApplicationKey);
        } catch (const registry::Error &) {
            // A registry failure is reported as E_FAIL, yet Listening is already set and the
            // windows already exist.
            return component::E_FAIL;
        }
    }
    return component::S_OK;
}

HRESULT cAppMessager::put_ApplicationKey(const QString &value)
{
    ApplicationKey = value;
    try {
        publish(ApplicationKey);
    } catch (const registry::Error &) {
        return component::E_FAIL;
    }
    return component::S_OK;
}

winmsg::HWND cAppMessager::CreateWindows()
{
    LogEvent(QStringLiteral("Creating Windows"));
    // The target is set before the windows are created, so the window procedures have somewhere to
    // deliver.
    mAppMessager::SetMessageTarget(static_cast<_IAppMessage *>(this));
    // A second instance finds the class registered already; that is fine.
    winmsg::RegisterClass(QStringLiteral("AppMess"),
                          mAppMessager::FunctionAddress(&mAppMessager::AppWindowProc));
    LogEvent(QStringLiteral("Registering Class..."));
    WindowHandle =
        winmsg::CreateWindow(QStringLiteral("AppMess"), QByteArrayLiteral("App Messager"));
    LogEvent(QStringLiteral("Create Form Handle = ") + QString::number(WindowHandle));
    // The control is a child of the hidden window. Its window procedure is replaced and the
    // previous one is kept in mAppMessager.
    const winmsg::HWND control =
        winmsg::CreateWindow(QStringLiteral("STATIC"), QByteArrayLiteral("BLANK"), WindowHandle);
    LogEvent(QStringLiteral("Create Control Handle = ") + QString::number(control));
    mAppMessager::SetOldControlProc(
        winmsg::SetWindowProc(control, &mAppMessager::ControlWindowProc));
    LogEvent(QStringLiteral("Subclass Control.."));
    return control;
}

qint32 cAppMessager::GetHandle(const QString &AppKey)
{
    try {
        bool ok = false;
        // A missing, blank or non-numeric entry yields 0, as does any failure to read the
        // registry.
        const qint32 h =
            registry::GetSetting(Store, Handles, AppKey, QStringLiteral("0")).trimmed().toInt(&ok);
        return ok ? h : 0;
    } catch (...) {
        return 0;
    }
}

eSendErrors cAppMessager::SendAppMessage(const QString &pstrSendToApp, const QString &pstrMessage,
                                         qint32 pThreadMode)
{
    const QString call = QStringLiteral("SendAppMessage(") + pstrSendToApp + QLatin1Char(',') +
                         pstrMessage + QLatin1Char(')');
    LogEvent(call);
    const winmsg::HWND handle = GetHandle(pstrSendToApp);
    LogEvent(call + QStringLiteral(" Handle = ") + QString::number(handle));
    if (handle == 0) {
        LogEvent(QStringLiteral("Error : App handle is invalid"));
        return SendErrorInvalidApp;
    }
    // Passing -1 uses the instance's own ThreadMode. Any mode other than sync or async sends
    // nothing and reports no error.
    const qint32 mode = pThreadMode == -1 ? qint32(ThreadMode) : pThreadMode;
    if (mode == ThreadSync) {
        LogEvent(QStringLiteral("Sending Message Sync"));
        // The leading "1" or "0" tells the receiver's Message which mode the sender used. The text
        // goes through toLatin1, so characters outside Latin-1 do not arrive as typed.
        const QByteArray text =
            (QStringLiteral("1|") + ApplicationKey + QLatin1Char('|') + pstrMessage).toLatin1();
        winmsg::SendMessage(handle, winmsg::WM_SETTEXT, 0, winmsg::LPARAM(text.constData()));
    } else if (mode == ThreadAsync) {
        LogEvent(QStringLiteral("Sending Message Async"));
        const QByteArray text =
            (QStringLiteral("0|") + ApplicationKey + QLatin1Char('|') + pstrMessage).toLatin1();
        winmsg::LRESULT ignored = 0;
        // An async send waits at most the Timeout value, and its result is not used.
        winmsg::SendMessageTimeout(handle, winmsg::WM_SETTEXT, 0, winmsg::LPARAM(text.constData()),
                                   quint32(Timeout), &ignored);
    } else {
        return SendErrorNoError;
    }
    // The last error after the send decides the result: any nonzero code gives SendErrorOther.
    const quint32 error = winmsg::GetLastError();
    LogEvent(QStringLiteral("Last DLL Err = ") + QString::number(error));
    return error != 0 ? SendErrorOther : SendErrorNoError;
}

bool cAppMessager::AppRunning(const QString &AppKey)
{
    try {
        const winmsg::HWND handle = GetHandle(AppKey);
        if (handle == 0)
            return false;
        // A probe text is sent. The application counts as running only if the window still exists
        // and the answer is nonzero.
        const winmsg::LRESULT answer = winmsg::SendMessage(
            handle, winmsg::WM_SETTEXT, 0, winmsg::LPARAM(mAppMessager::AliveProbe));
        return winmsg::IsWindow(handle) && answer != 0;
    } catch (...) {
        return false;
    }
}

void cAppMessager::Message(qint32 &pThreadMode, QString &pstrFromApp, QString &pstrMessage)
{
    LogEvent(QStringLiteral("Got Message : Thread Mode : ") + QString::number(pThreadMode) +
             QStringLiteral("  From App : ") + pstrFromApp + QStringLiteral("  Message : ") +
             pstrMessage);
    // The alive probe is answered by the window procedure's return alone and never reaches the
    // queue or the sinks.
    if (pstrMessage == QLatin1String(mAppMessager::AliveProbe))
        return;
    if (pThreadMode == ThreadAsync) {
        // The queue is created on the first async message and dropped after each delivery pass.
        if (!AsyncQueue)
            AsyncQueue.emplace();
        cAsyncMessage m;
        m.MessageData = pstrMessage;
        m.MessageFrom = pstrFromApp;
        AsyncQueue->append(m);
        // Setting it again restarts it, so one tick serves every message queued meanwhile.
        winmsg::SetTimer(ControlHandle, mAppMessager::AsyncTimerId, 1, &mAppMessager::TimerProc);
    } else if (pThreadMode == ThreadSync && Listening) {
        LogEvent(QStringLiteral("Rasing Event For sync message"));
        RaiseNewMessage(pstrFromApp, pstrMessage);
    }
}

void cAppMessager::ProcessMessages()
{
    LogEvent(QStringLiteral("Process Async Messages"));
    if (!AsyncQueue)
        return;
    LogEvent(QString::number(AsyncQueue->size()) + QStringLiteral(" Messages in collection"));
    // Messages leave the queue as they are delivered, so a handler that runs a modal loop (and
    // so a nested pass) neither repeats nor loses any; those queued meanwhile come in this pass.
    while (AsyncQueue && !AsyncQueue->isEmpty()) {
        const cAsyncMessage m = AsyncQueue->takeFirst();
        if (Listening) {
            LogEvent(QStringLiteral("Raise Async Message Event"));
            RaiseNewMessage(m.MessageFrom, m.MessageData);
        }
    }
    LogEvent(QStringLiteral("Destroying Collection"));
    // The queue is reset only after it is empty, so a message queued during the last handler is
    // delivered in this same pass.
    AsyncQueue.reset();
}

void cAppMessager::RaiseNewMessage(QString FromApplication, QString MessageText)
{
    // Each sink gets an added reference and goes into a separate list before any call, so a
    // handler that unadvises during NewMessage leaves the loop's list unchanged.
    std::vector<component::Ptr<__cAppMessager>> sinks;
    for (auto &[cookie, sink] : m_events.sinks) {
        sink->AddRef();
        component::Ptr<__cAppMessager> p;
        *p.putTyped() = sink;
        sinks.push_back(p);
    }
    for (auto &sink : sinks) {
        // Fresh copies go to every sink, because NewMessage takes references and one sink's change
        // must not reach the next.
        QString from = FromApplication, text = MessageText;
        sink->NewMessage(from, text);
    }
}

HRESULT cAppMessager::FindConnectionPoint(const IID &eventIid, component::IConnectionPoint **point)
{
    if (!point)
        return component::E_POINTER;
    *point = nullptr;
    // Only the class's event interface has a connection point; every other interface is refused.
    if (eventIid != DIID___cAppMessager)
        return component::CONNECT_E_NOCONNECTION;
    // The connection point is a member, so handing it out adds a reference to it rather than
    // making a new object.
    m_events.AddRef();
    *point = &m_events;
    return component::S_OK;
}

HRESULT cAppMessager::EventPoint::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return component::E_POINTER;
    if (iid == component::IID_IUnknown || iid == component::IID_IConnectionPoint) {
        *object = static_cast<component::IConnectionPoint *>(this);
        AddRef();
        return component::S_OK;
    }
    *object = nullptr;
    return component::E_NOINTERFACE;
}

HRESULT cAppMessager::EventPoint::Advise(component::IUnknown *sink, quint32 *cookie)
{
    if (!sink || !cookie)
        return component::E_POINTER;
    void *events = nullptr;
    // The sink's QueryInterface adds the reference that the map holds until Unadvise or
    // destruction releases it.
    if (component::FAILED(sink->QueryInterface(DIID___cAppMessager, &events)) || !events)
        return component::CONNECT_E_CANNOTCONNECT;
    *cookie = m_nextCookie++;
    sinks[*cookie] = static_cast<__cAppMessager *>(events);
    return component::S_OK;
}

HRESULT cAppMessager::EventPoint::Unadvise(quint32 cookie)
{
    auto it = sinks.find(cookie);
    if (it == sinks.end())
        return component::CONNECT_E_NOCONNECTION;
    __cAppMessager *sink = it->second;
    sinks.erase(it);
    // The sink is erased before it is released, so a release that ends the sink's life leaves no
    // dangling entry behind.
    sink->Release();
    return component::S_OK;
}

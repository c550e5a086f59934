/*
 * Declares the messaging endpoint that clients create through the component factory. It sends
 * texts to other programs by application key, receives texts through its _IAppMessage callback,
 * and reports each one to advised __cAppMessager sinks through a single connection point. The
 * reference count starts at one and is shared with the nested EventPoint, whose AddRef and Release
 * forward to the owner, so a client holding only the connection point keeps the whole object
 * alive. Because the destructor is private, code outside the class cannot delete an instance
 * directly. The HWND fields hold the hidden receiving windows, and AsyncQueue holds asynchronous
 * messages that are waiting to be delivered.
 */
#pragma once
// cAppMessager: one program's endpoint for text messages between programs, addressed by
// application key, with its hidden receiving windows and its asynchronous queue.
#include "messaging/async_message.h"
#include "messaging/postwick2.h"
#include "platform/winmsg/winmsg.h"

#include <QList>

#include <map>
#include <optional>

class cAppMessager final : public Postwick2::_cAppMessager,
                           public Postwick2::_IAppMessage,
                           public component::IConnectionPointContainer
{
public:
    // Created with one reference, held by the caller.
    cAppMessager();

    // IUnknown
    component::HRESULT QueryInterface(const component::IID &iid, void **object) override;
    quint32 AddRef() override;
    quint32 Release() override;

    // _cAppMessager
    Postwick2::eSendErrors SendAppMessage(const QString &pstrSendToApp, const QString &pstrMessage,
                                          qint32 pThreadMode = Postwick2::ThreadAsync) override;
    bool AppRunning(const QString &AppKey) override;
    qint32 GetHandle(const QString &AppKey) override;
    bool get_LogEvents() override { return LogEvents; }
    component::HRESULT put_LogEvents(bool value) override;
    qint32 get_Timeout() override { return Timeout; }
    component::HRESULT put_Timeout(qint32 value) override;
    Postwick2::eThreadMode get_ThreadMode() override { return ThreadMode; }
    component::HRESULT put_ThreadMode(Postwick2::eThreadMode value) override;
    bool get_Listening() override { return Listening; }
    component::HRESULT put_Listening(bool value) override;
    QString get_ApplicationKey() override { return ApplicationKey; }
    component::HRESULT put_ApplicationKey(const QString &value) override;

    // _IAppMessage
    void Message(qint32 &pThreadMode, QString &pstrFromApp, QString &pstrMessage) override;
    void ProcessMessages() override;

    // IConnectionPointContainer
    component::HRESULT FindConnectionPoint(const component::IID &eventIid,
                                           component::IConnectionPoint **point) override;

    winmsg::HWND controlHandle() const { return ControlHandle; }
    winmsg::HWND windowHandle() const { return WindowHandle; }
    // Returns -1 while AsyncQueue holds no list, so a caller can tell an absent queue from an
    // empty one, which gives 0.
    qsizetype queuedCount() const { return AsyncQueue ? AsyncQueue->size() : -1; }

    // Instances alive in this process, for DllCanUnloadNow.
    static int liveCount();

private:
    ~cAppMessager() override;
    void LogEvent(const QString &text);
    winmsg::HWND CreateWindows();
    void RaiseNewMessage(QString FromApplication, QString MessageText);
    void publish(const QString &key); // throws registry::Error

    class EventPoint final : public component::IConnectionPoint
    {
    public:
        explicit EventPoint(cAppMessager &owner)
            : m_owner(owner)
        {}
        component::HRESULT QueryInterface(const component::IID &iid, void **object) override;
        quint32 AddRef() override { return m_owner.AddRef(); }
        quint32 Release() override { return m_owner.Release(); }
        component::HRESULT Advise(component::IUnknown *sink, quint32 *cookie) override;
        component::HRESULT Unadvise(quint32 cookie) override;
        // Advised sinks, keyed by cookie; std::map iterates them in ascending cookie order.
        std::map<quint32, Postwick2::__cAppMessager *> sinks;

    private:
        // Refers back to the enclosing object, and stays valid for EventPoint's whole life because
        // EventPoint is a member of that object.
        cAppMessager &m_owner;
        quint32 m_nextCookie = 1;
    };

    quint32 m_refs = 1;
    // Constructed from *this while the owner is still being built; EventPoint only stores the
    // reference, so the owner's other fields need not be ready yet.
    EventPoint m_events{*this};

    // The fields, in their order.
    QString ApplicationKey;
    bool Listening = false;
    Postwick2::eThreadMode ThreadMode = Postwick2::ThreadAsync;
    winmsg::HWND ControlHandle = 0;
    bool LogEvents = false;
    winmsg::HWND WindowHandle = 0;
    qint32 Timeout = 1000;
    std::optional<QList<cAsyncMessage>> AsyncQueue;
};

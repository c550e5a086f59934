#pragma once
// Helpers for the messaging tests: a recording sink and a counted hold on an instance.
#include "messaging/app_messager.h"
#include "platform/registry/registry.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// Records every NewMessage; `onMessage` runs inside the event when set.
class RecordingSink final : public Postwick2::__cAppMessager
{
public:
    component::HRESULT QueryInterface(const component::IID &iid, void **object) override
    {
        if (iid == component::IID_IUnknown || iid == Postwick2::DIID___cAppMessager) {
            *object = static_cast<Postwick2::__cAppMessager *>(this);
            AddRef();
            return component::S_OK;
        }
        *object = nullptr;
        return component::E_NOINTERFACE;
    }
    quint32 AddRef() override { return ++refs; }
    quint32 Release() override { return --refs; } // lives on the test's stack
    void NewMessage(QString &FromApplication, QString &MessageText) override
    {
        received.append({FromApplication, MessageText});
        if (onMessage)
            onMessage(FromApplication, MessageText);
    }

    quint32 refs = 0;
    QList<QPair<QString, QString>> received;
    std::function<void(const QString &, const QString &)> onMessage;
};

// A new instance with the sink advised; the sink is unadvised when the hold ends.
class Messager
{
public:
    explicit Messager(RecordingSink *sink = nullptr)
        : m(new cAppMessager)
        , m_sink(sink)
    {
        if (sink) {
            m->FindConnectionPoint(Postwick2::DIID___cAppMessager, m_point.putTyped());
            m_point->Advise(sink, &m_cookie);
        }
    }
    ~Messager() { release(); }
    Messager(const Messager &) = delete;
    Messager &operator=(const Messager &) = delete;

    // Drops this hold (the instance may live on as the process's receiving target).
    void release()
    {
        if (!m)
            return;
        if (m_cookie)
            m_point->Unadvise(m_cookie);
        m_cookie = 0;
        m_point.reset();
        m->Release();
        m = nullptr;
    }
    void listen(const QString &key)
    {
        m->put_ApplicationKey(key);
        m->put_Listening(true);
    }
    cAppMessager *operator->() const { return m; }

    cAppMessager *m;

private:
    RecordingSink *m_sink;
    component::Ptr<component::IConnectionPoint> m_point;
    quint32 m_cookie = 0;
};

inline QString published(const QString &key)
{
    return registry::GetSetting(QStringLiteral("AppMessage"), QStringLiteral("Handles"), key,
                                QStringLiteral("<none>"));
}

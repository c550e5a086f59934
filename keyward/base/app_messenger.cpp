#include "keyward/base/app_messenger.h"

#include "keyward/base/log_file.h"
#include "messaging/postwick2.h"
#include "platform/winmsg/winmsg.h"

#include <QPointer>
#include <QSet>

namespace {

// Receives the component's events and hands them on as AppMessenger's signal.
class Sink final : public Postwick2::__cAppMessager
{
public:
    explicit Sink(AppMessenger *owner)
        : m_owner(owner)
    {}

    component::HRESULT QueryInterface(const component::IID &iid, void **object) override
    {
        if (!object)
            return component::E_POINTER;
        if (iid == component::IID_IUnknown || iid == Postwick2::DIID___cAppMessager) {
            *object = static_cast<Postwick2::__cAppMessager *>(this);
            AddRef();
            return component::S_OK;
        }
        *object = nullptr;
        return component::E_NOINTERFACE;
    }
    quint32 AddRef() override { return ++m_refs; }
    quint32 Release() override
    {
        const quint32 left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    void NewMessage(QString &FromApplication, QString &MessageText) override
    {
        if (m_owner)
            emit m_owner->NewMessage(FromApplication, MessageText);
    }
    void detach() { m_owner = nullptr; }

private:
    ~Sink() override = default;
    quint32 m_refs = 1;
    QPointer<AppMessenger> m_owner;
};

} // namespace

struct AppMessenger::Impl
{
    component::Ptr<Postwick2::_cAppMessager> object;
    component::Ptr<component::IConnectionPoint> point;
    Sink *sink = nullptr;
    quint32 cookie = 0;
};

AppMessenger::AppMessenger(QObject *parent, const QString &logFolder)
    : QObject(parent)
    , m_logFolder(logFolder)
{
    component::Ptr<Postwick2::_cAppMessager> object;
    QString why;
    if (component::FAILED(component::CoCreateInstance(
            Postwick2::CLSID_cAppMessager, Postwick2::IID__cAppMessager, object.put(), &why)) ||
        !object) {
        // Not registered or not loadable: the program goes on without messaging.
        m_failure = why.isEmpty() ? QStringLiteral("no object was made") : why;
        logOnce(QStringLiteral("Messaging is off: Postwick2.cAppMessager cannot be created: ") +
                m_failure);
        return;
    }
    d = new Impl;
    d->object = object;
    component::Ptr<component::IConnectionPointContainer> container;
    if (component::SUCCEEDED(
            object->QueryInterface(component::IID_IConnectionPointContainer, container.put())) &&
        component::SUCCEEDED(
            container->FindConnectionPoint(Postwick2::DIID___cAppMessager, d->point.putTyped()))) {
        d->sink = new Sink(this);
        if (component::FAILED(d->point->Advise(d->sink, &d->cookie)))
            d->cookie = 0;
    }
}

AppMessenger::~AppMessenger()
{
    if (!d)
        return;
    if (d->sink) {
        d->sink->detach();
        if (d->cookie)
            d->point->Unadvise(d->cookie);
        d->sink->Release();
    }
    d->point.reset();
    d->object.reset();
    delete d;
}

bool AppMessenger::created() const
{
    return d != nullptr;
}

QString AppMessenger::failure() const
{
    return m_failure;
}

void AppMessenger::logOnce(const QString &text) const
{
    // The login window and the main window each make one: a cause is written once.
    static QSet<QString> written;
    if (m_logFolder.isEmpty() || written.contains(m_logFolder + QLatin1Char('\n') + text))
        return;
    written.insert(m_logFolder + QLatin1Char('\n') + text);
    WriteLog(m_logFolder, text);
}

void AppMessenger::listen(const QString &key)
{
    if (!d)
        return;
    // Each setting on its own; a failing one (the settings store) is ignored.
    d->object->put_LogEvents(false);
    d->object->put_ApplicationKey(key);
    d->object->put_Listening(true);
    // The component serves its window from the user's private messaging folder; where that is
    // refused nothing reaches this program, so say so. The folder is found as the component
    // finds it.
    const QString refusal = winmsg::privateFolderRefusal();
    if (!refusal.isEmpty())
        logOnce(QStringLiteral("Messaging is off: ") + refusal);
}

void AppMessenger::send(const QString &target, const QString &text)
{
    if (!d)
        return;
    d->object->SendAppMessage(target, text, Postwick2::ThreadAsync);
}

#include "moc_app_messenger.cpp"

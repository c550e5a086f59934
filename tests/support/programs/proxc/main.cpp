// Fake prox-card plug-in: listens under "ProxCode" and answers each code text to "KW" with the
// panel's code field of that code, or "Keypad Pin must be 5 Characters" for a five-digit code;
// ends on "exit". Options for tests: --key K (listen under K), --to K (answer to K), --sync
// (answer synchronously), --record FILE (append each text received, one a line), --answer TEXT
// (answer every code text with TEXT, as any program of the user could), --max-files N (a
// file-handle limit, to run short of handles), --by-class-id (create the messaging object from the
// registered Postwick2 library through the component layer, as Keyward does, in place of the
// class linked in), --stall MS (the text "stall" holds the plug-in's only thread for MS ms, so
// nothing it is sent meanwhile is taken), --hold (each answer is held until the text "next"
// arrives, from any sender, which sends the oldest one held: a plug-in that answers late, in
// the order of the texts). Ends as well when the process named by KW_PROXC_WATCH_PID is gone.
#include "keyward/protocol/tavlin_checksum.h"
#include "messaging/app_messager.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <optional>

#include <sys/resource.h>

namespace {

class Answerer final : public Postwick2::__cAppMessager
{
public:
    Answerer(Postwick2::_cAppMessager *messager, QString to, bool sync, QString record,
             std::optional<QString> fixed, int stallMs, bool hold)
        : m_messager(messager)
        , m_to(std::move(to))
        , m_sync(sync)
        , m_record(std::move(record))
        , m_fixed(std::move(fixed))
        , m_stallMs(stallMs)
        , m_hold(hold)
    {}
    component::HRESULT QueryInterface(const component::IID &iid, void **object) override
    {
        if (iid == component::IID_IUnknown || iid == Postwick2::DIID___cAppMessager) {
            *object = static_cast<Postwick2::__cAppMessager *>(this);
            return component::S_OK;
        }
        *object = nullptr;
        return component::E_NOINTERFACE;
    }
    quint32 AddRef() override { return 2; }
    quint32 Release() override { return 1; }

    void NewMessage(QString &, QString &MessageText) override
    {
        if (!m_record.isEmpty()) {
            QFile f(m_record);
            if (f.open(QIODevice::WriteOnly | QIODevice::Append))
                f.write(MessageText.toUtf8() + '\n');
        }
        if (MessageText == QLatin1String("exit")) {
            QCoreApplication::exit(0);
            return;
        }
        if (m_stallMs > 0 && MessageText == QLatin1String("stall")) {
            QThread::msleep(ulong(m_stallMs));
            return;
        }
        if (m_hold && MessageText == QLatin1String("next")) {
            if (!m_held.isEmpty())
                send(m_held.takeFirst());
            return;
        }
        static const QRegularExpression fiveDigits(QStringLiteral("^[0-9]{5}$"));
        const QString answer = m_fixed ? *m_fixed
                               : fiveDigits.match(MessageText).hasMatch()
                                   ? QStringLiteral("Keypad Pin must be 5 Characters")
                                   : EncodeCodeDigits(MessageText);
        if (m_hold)
            m_held.append(answer);
        else
            send(answer);
    }

private:
    void send(const QString &answer)
    {
        m_messager->SendAppMessage(m_to, answer,
                                   m_sync ? Postwick2::ThreadSync : Postwick2::ThreadAsync);
    }

    Postwick2::_cAppMessager *m_messager;
    QString m_to;
    bool m_sync;
    QString m_record;
    std::optional<QString> m_fixed;
    int m_stallMs;
    bool m_hold;
    QStringList m_held;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString key = QStringLiteral("ProxCode"), to = QStringLiteral("KW");
    bool sync = false, byClassId = false, hold = false;
    int stallMs = 0;
    QString record;
    std::optional<QString> fixed;
    const QStringList args = app.arguments();
    for (int k = 1; k < args.size(); ++k) {
        if (args[k] == QLatin1String("--key") && k + 1 < args.size())
            key = args[++k];
        else if (args[k] == QLatin1String("--to") && k + 1 < args.size())
            to = args[++k];
        else if (args[k] == QLatin1String("--sync"))
            sync = true;
        else if (args[k] == QLatin1String("--by-class-id"))
            byClassId = true;
        else if (args[k] == QLatin1String("--record") && k + 1 < args.size())
            record = args[++k];
        else if (args[k] == QLatin1String("--max-files") && k + 1 < args.size()) {
            const rlim_t n = args[++k].toULong();
            rlimit limit{n, n};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        } else if (args[k] == QLatin1String("--answer") && k + 1 < args.size())
            fixed = args[++k];
        else if (args[k] == QLatin1String("--stall") && k + 1 < args.size())
            stallMs = args[++k].toInt();
        else if (args[k] == QLatin1String("--hold"))
            hold = true;
    }

    const qint64 watched = qEnvironmentVariableIntValue("KW_PROXC_WATCH_PID");
    QTimer watch;
    if (watched > 0) {
        QObject::connect(&watch, &QTimer::timeout, [watched] {
            if (::kill(pid_t(watched), 0) != 0 && errno == ESRCH)
                QCoreApplication::exit(0);
        });
        watch.start(500);
    }

    // The instance stays the process's receiving target to the end, as a real plug-in's does.
    Postwick2::_cAppMessager *messager = nullptr;
    if (!byClassId)
        messager = new cAppMessager;
    else if (component::FAILED(component::CoCreateInstance(Postwick2::CLSID_cAppMessager,
                                                           Postwick2::IID__cAppMessager,
                                                           reinterpret_cast<void **>(&messager))) ||
             !messager)
        return 2;
    Answerer answerer(messager, to, sync, record, fixed, stallMs, hold);
    component::Ptr<component::IConnectionPointContainer> container;
    component::Ptr<component::IConnectionPoint> point;
    quint32 cookie = 0;
    if (component::SUCCEEDED(
            messager->QueryInterface(component::IID_IConnectionPointContainer, container.put())) &&
        component::SUCCEEDED(
            container->FindConnectionPoint(Postwick2::DIID___cAppMessager, point.putTyped())))
        point->Advise(&answerer, &cookie);
    messager->put_ApplicationKey(key);
    messager->put_Listening(true);
    const int rc = app.exec();
    if (cookie)
        point->Unadvise(cookie);
    point.reset();
    container.reset();
    messager->Release();
    return rc;
}

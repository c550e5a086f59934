#pragma once
// Keyward's hold on one cAppMessager of Postwick2, created through the component system by its
// class identifier. When the component cannot be created the program goes on: sends reach no one
// and no message arrives. Given a program folder, it says why in that folder's log.txt (once
// per cause in a process), as it does when the private messaging folder is refused.
#include <QObject>
#include <QString>

class AppMessenger : public QObject
{
    Q_OBJECT
public:
    explicit AppMessenger(QObject *parent = nullptr, const QString &logFolder = QString());
    ~AppMessenger() override;

    bool created() const;
    // Why the component could not be created; empty when it was.
    QString failure() const;
    // The settings both of Keyward's windows make, in this order: LogEvents False,
    // ApplicationKey `key`, Listening True.
    void listen(const QString &key);
    // SendAppMessage(target, text, ThreadAsync); the result is ignored, as Keyward does.
    void send(const QString &target, const QString &text);

signals:
    void NewMessage(const QString &FromApplication, const QString &MessageText);

private:
    struct Impl;
    void logOnce(const QString &text) const;

    Impl *d = nullptr;
    QString m_failure;
    QString m_logFolder;
};

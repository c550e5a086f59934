#pragma once
// The panel's one TCP connection as the rest of the program sees it: connect to a host and a
// port given as text, close, send a text, take everything received, connected or not, and the
// events connected, closed by the other side, and data arrival.
#include <QObject>
#include <QString>

class QTcpSocket;

class PanelConnection : public QObject
{
    Q_OBJECT
public:
    explicit PanelConnection(QObject *parent = nullptr);
    ~PanelConnection() override;

    // Starts an attempt; the outcome arrives as connected(). A port text that is no TCP port
    // makes no attempt (the state simply stays not connected).
    void connectTo(const QString &host, const QString &portText);
    // Drops the connection or the pending attempt at once; raises no closed().
    void close();
    // One text, sent as it stands (one byte per character); dropped when not connected.
    void send(const QString &text);
    // Everything received and not yet taken, one character per byte.
    QString readAll();
    bool isConnected() const;
    // An attempt is under way: neither connected nor given up yet.
    bool isConnecting() const;

signals:
    void connected();
    void closed(); // the other side closed the connection
    void dataArrival();

private:
    void onReadyRead();
    void onDisconnected();

    QTcpSocket *m_socket = nullptr;
    bool m_closing = false;
};

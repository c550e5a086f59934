#include "keyward/panel/panel_connection.h"

#include <QTcpSocket>

PanelConnection::PanelConnection(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
{
    // A flood of replies waits in the network (holding the panel back) rather than in memory.
    m_socket->setReadBufferSize(64 * 1024);
    // Queued, so a handler that opens a modal window does not hold back the socket's next
    // events, and the events keep their order (data before the close that follows it).
    connect(m_socket, &QTcpSocket::connected, this, &PanelConnection::connected,
            Qt::QueuedConnection);
    connect(m_socket, &QTcpSocket::readyRead, this, &PanelConnection::onReadyRead,
            Qt::QueuedConnection);
    connect(m_socket, &QTcpSocket::disconnected, this, &PanelConnection::onDisconnected);
}

PanelConnection::~PanelConnection()
{
    m_closing = true;
    m_socket->abort();
}

void PanelConnection::connectTo(const QString &host, const QString &portText)
{
    close();
    bool ok = false;
    const uint port = portText.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535 || host.isEmpty())
        return;
    m_socket->connectToHost(host, quint16(port));
}

void PanelConnection::close()
{
    m_closing = true;
    m_socket->abort();
    m_closing = false;
}

void PanelConnection::send(const QString &text)
{
    if (!isConnected())
        return;
    m_socket->write(text.toLatin1());
    // Out at once: the next event-log request would otherwise wait behind the repaint of the
    // row its reply added.
    m_socket->flush();
}

QString PanelConnection::readAll()
{
    return QString::fromLatin1(m_socket->readAll());
}

bool PanelConnection::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool PanelConnection::isConnecting() const
{
    return m_socket->state() == QAbstractSocket::HostLookupState ||
           m_socket->state() == QAbstractSocket::ConnectingState;
}

void PanelConnection::onReadyRead()
{
    // An earlier handler may already have taken this data.
    if (m_socket->bytesAvailable() > 0)
        emit dataArrival();
}

void PanelConnection::onDisconnected()
{
    if (m_closing)
        return;
    // After the data that came before the close.
    QMetaObject::invokeMethod(this, &PanelConnection::closed, Qt::QueuedConnection);
}

/*
 * Stands in for a panel on a local TCP port: it accepts clients, cuts their bytes into lines,
 * checks each line's frame, records lines, messages and faults, and may answer. A frame is two
 * uppercase hex digits of length, the message, then two uppercase hex digits of checksum, ended by
 * CR LF. An answer comes from the slot-code handler, the `answer` callback or the prefix table,
 * and then passes through `send`. `send` may hold, join, unend, split or delay it before `write`
 * reaches the current client. `goDown` and `comeUp` stop and restart listening on the same port.
 */
#include "tests/support/fake_panel.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

FakePanel::FakePanel(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_buffers(new QHash<QTcpSocket *, QByteArray>)
{
    // Port 0 lets the system pick a free port; `m_port` keeps it so `comeUp` can listen on that
    // same port again.
    m_server->listen(QHostAddress::LocalHost, 0);
    m_port = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, &FakePanel::onNewConnection);
}

FakePanel::~FakePanel()
{
    // The buffer hash has no parent object, so it is freed here by hand.
    delete m_buffers;
}

quint16 FakePanel::port() const
{
    return m_port;
}

void FakePanel::clearRecords()
{
    m_lines.clear();
    m_messages.clear();
    m_violations.clear();
}

bool FakePanel::hasClient() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

namespace {

// Runs the event loop until `done` holds or `ms` have passed.
template<class F> bool waitUntil(F done, int ms)
{
    // `qWait` runs the event loop, so sockets and timers progress between the checks made every 5
    // ms; the result is false on time-out.
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace

bool FakePanel::waitForClient(int ms)
{
    return waitUntil([this] { return hasClient(); }, ms);
}

bool FakePanel::waitForLines(int count, int ms)
{
    return waitUntil([this, count] { return m_lines.size() >= count; }, ms);
}

bool FakePanel::waitForDisconnect(int ms)
{
    return waitUntil([this] { return !hasClient(); }, ms);
}

void FakePanel::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        // With `refuseSecondClient`, a connection that arrives while another is connected is
        // counted and aborted; otherwise the newest client replaces the old one, which is aborted.
        if (refuseSecondClient && hasClient()) {
            ++m_refused;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_client) {
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Bytes still buffered without a line end when the peer closes are a framing fault.
            const QByteArray rest = m_buffers->take(socket);
            if (!rest.isEmpty())
                m_violations << QStringLiteral("unterminated text at close: ") +
                                    QString::fromLatin1(rest);
            socket->deleteLater();
            emit clientDisconnected();
        });
        emit clientConnected();
    }
}

void FakePanel::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = (*m_buffers)[socket];
    buffer += socket->readAll();
    for (;;) {
        const int lf = buffer.indexOf('\n');
        const int cr = buffer.indexOf('\r');
        // A CR as the last byte may still be followed by its LF, so wait for more data; "AB\r"
        // waits, while "AB\rX" ends a line at the CR.
        if (lf < 0 && (cr < 0 || cr == buffer.size() - 1))
            return;
        // A line must end in CR LF; any other CR or LF is a fault of the frame.
        const int end = lf >= 0 && (cr < 0 || lf < cr) ? lf : cr;
        QByteArray line = buffer.left(end);
        const bool crlf =
            buffer.at(end) == '\r' && end + 1 < buffer.size() && buffer.at(end + 1) == '\n';
        buffer.remove(0, end + (crlf ? 2 : 1));
        if (!crlf)
            m_violations << QStringLiteral("line not ended by CR LF: ") + QString::fromLatin1(line);
        handleLine(socket, line);
        // If handling closed or replaced this client, the rest of its buffer is left unread.
        if (socket != m_client || socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

QString FakePanel::frame(const QString &message)
{
    const QString length =
        QStringLiteral("%1").arg(message.size() + 2, 2, 16, QLatin1Char('0')).toUpper();
    int sum = 0;
    for (QChar c : length + message)
        sum += c.unicode();
    const int checksum = (256 - sum % 256) % 256;
    return length + message + QStringLiteral("%1").arg(checksum, 2, 16, QLatin1Char('0')).toUpper();
}

QString FakePanel::checkFrame(const QString &line)
{
    if (line.size() < 4)
        return QStringLiteral("frame too short: ") + line;
    for (QChar c : line)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return QStringLiteral("non-printable character in frame: ") + line;
    bool ok = false;
    const QString lengthField = line.left(2);
    const int length = lengthField.toInt(&ok, 16);
    if (!ok || lengthField != lengthField.toUpper())
        return QStringLiteral("bad length field: ") + line;
    if (length != line.size() - 2)
        return QStringLiteral("length field %1 does not match %2 characters: ")
                   .arg(lengthField)
                   .arg(line.size() - 2) +
               line;
    const QString message = line.mid(2, line.size() - 4);
    // Rebuilding the frame from its middle checks the checksum value and its uppercase digits at
    // once.
    if (frame(message) != line)
        return QStringLiteral("bad checksum (want %1): ").arg(frame(message).right(2)) + line;
    return {};
}

void FakePanel::handleLine(QTcpSocket *socket, const QByteArray &bytes)
{
    const QString line = QString::fromLatin1(bytes);
    m_lines << line;
    const QString fault = checkFrame(line);
    QString message;
    // Only a valid frame yields a message; a faulty one is recorded and never answered, though
    // `closeAfterCommand` still acts on it.
    if (fault.isEmpty()) {
        message = line.mid(2, line.size() - 4);
        m_messages << message;
    } else {
        m_violations << fault;
    }
    emit lineReceived(line);
    if (socket != m_client)
        return;
    if (closeAfterCommand) {
        closeAfterCommand = false;
        closeClient();
        return;
    }
    if (silent || message.isEmpty())
        return;
    QByteArray reply;
    // The slot-code handler takes precedence for "cu" messages, then the callback, then the first
    // table prefix in the order added.
    if (codeSlots && message.startsWith(QLatin1String("cu"))) {
        reply = slotAnswer(message);
    } else if (answer) {
        reply = answer(message);
    } else {
        for (const auto &entry : std::as_const(m_table))
            if (message.startsWith(entry.first)) {
                reply = entry.second;
                break;
            }
    }
    // The countdown drops for every answered message, even one whose reply is empty, and closes
    // the client when it reaches zero.
    const bool closeNow = closeAfterAnswering > 0 && --closeAfterAnswering == 0;
    if (answerDelayMs > 0) {
        // A slow panel: requests that come meanwhile wait behind this answer.
        QTimer::singleShot(answerDelayMs, this, [this, reply, closeNow] {
            if (!reply.isEmpty())
                send(reply);
            if (closeNow)
                closeClient();
        });
        return;
    }
    if (!reply.isEmpty())
        send(reply);
    if (closeNow)
        closeClient();
}

QByteArray FakePanel::slotAnswer(const QString &message)
{
    // The layout is "cu", a 3-character slot number, 12 characters of master code, then a
    // 12-character code (29 in all). Each master digit is prefixed by '0', so "12" becomes "0102".
    // A wrong master answers "000", an all-zero code frees the slot, and a code held by another
    // slot answers "255".
    if (message.size() < 29)
        return {};
    const QString number = message.mid(2, 3);
    QString master;
    for (QChar c : masterCode)
        master += QLatin1Char('0') + c;
    auto answerWith = [](const QString &result) {
        return (frame(QStringLiteral("CU") + result) + QStringLiteral("\r\n")).toLatin1();
    };
    if (message.mid(5, 12) != master)
        return answerWith(QStringLiteral("000"));
    const QString code = message.mid(17, 12);
    if (code == QString(12, QLatin1Char('0'))) {
        heldCodes.remove(number);
        return answerWith(number);
    }
    for (auto it = heldCodes.cbegin(); it != heldCodes.cend(); ++it)
        if (it.value() == code && it.key() != number)
            return answerWith(QStringLiteral("255"));
    heldCodes.insert(number, code);
    return answerWith(number);
}

void FakePanel::addAnswer(const QString &messagePrefix, const QByteArray &reply)
{
    m_table.append({messagePrefix, reply});
}

void FakePanel::send(const QByteArray &reply)
{
    // With `joinReplies`, the first reply is held and goes out joined to the next one; `flushHeld`
    // sends a held reply alone.
    if (joinReplies && m_held.isEmpty()) {
        m_held = reply;
        return;
    }
    QByteArray bytes = m_held + reply;
    m_held.clear();
    if (unendedReplies && bytes.endsWith("\r\n"))
        bytes.chop(2);
    if (!splitReplies || bytes.size() < 2) {
        write(bytes);
        return;
    }
    // The split point is `splitAt` when it lies inside the bytes, else the middle.
    const int half = splitAt > 0 && splitAt < bytes.size() ? splitAt : bytes.size() / 2;
    write(bytes.left(half));
    // The second part later, so the two halves arrive as two data events.
    const QByteArray rest = bytes.mid(half);
    QTimer::singleShot(splitPauseMs, this, [this, rest] { write(rest); });
}

void FakePanel::flushHeld()
{
    const QByteArray bytes = m_held;
    m_held.clear();
    if (!bytes.isEmpty())
        write(bytes);
}

void FakePanel::write(const QByteArray &bytes)
{
    // Without a connected client, the bytes are dropped.
    if (!hasClient())
        return;
    m_client->write(bytes);
    m_client->flush();
}

void FakePanel::closeClient()
{
    if (m_client)
        m_client->disconnectFromHost();
}

bool FakePanel::goDown()
{
    m_server->close();
    closeClient();
    // True once the server no longer listens; the client is asked to disconnect.
    return !m_server->isListening();
}

bool FakePanel::comeUp()
{
    // Listening again may fail if another socket has taken the port meanwhile.
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, m_port);
}

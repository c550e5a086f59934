#pragma once
// A Tavlin panel on 127.0.0.1 for tests: a real TCP server at a free port that records every
// line it receives, checks each frame (length field, checksum, upper-case hex, CR LF), sends
// any reply text, answers requests from a table or a callback, and has fault switches.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QTcpServer;
class QTcpSocket;

class FakePanel : public QObject
{
    Q_OBJECT
public:
    explicit FakePanel(QObject *parent = nullptr);
    ~FakePanel() override;

    quint16 port() const;
    QString portText() const { return QString::number(port()); }

    // Every complete line received, without its CR LF, in order (all clients).
    QStringList lines() const { return m_lines; }
    // The message of each well-formed frame ("ld00100" for "09ld00100D6").
    QStringList messages() const { return m_messages; }
    // What was wrong with the frames received; empty when every frame was right.
    QStringList violations() const { return m_violations; }
    void clearRecords();

    bool hasClient() const;
    int connectionCount() const { return m_connections; }
    int refusedCount() const { return m_refused; }
    bool waitForClient(int ms = 5000);
    bool waitForLines(int count, int ms = 5000);
    bool waitForDisconnect(int ms = 5000);

    // Sends a reply text as it stands (nothing is added), with the split and join switches.
    void send(const QByteArray &reply);
    // Writes what the join switch holds back.
    void flushHeld();
    // Closes the current client's connection.
    void closeClient();
    // A panel switched off and on: down, the current client is dropped and nothing listens at
    // the port, so a connect is refused; up, the same port listens again. False when it cannot.
    bool goDown();
    bool comeUp();

    // Answers: a reply for a request's message, from the table (the first entry whose key the
    // message starts with) or, when the callback is set, from it. An empty reply sends nothing.
    void addAnswer(const QString &messagePrefix, const QByteArray &reply);
    std::function<QByteArray(const QString &message)> answer;

    // Fault switches.
    bool silent = false;             // never answers a request
    bool closeAfterCommand = false;  // closes the connection after the next complete line
    bool refuseSecondClient = false; // a client that comes while one is connected is closed at once
    bool splitReplies = false;       // each reply goes out in two writes
    int splitAt = 0;                 // ... cut after this many bytes (0: in the middle)
    int splitPauseMs = 50;           // ... the second write this long after the first
    // Closes the connection after answering the n-th complete line from now (0: never), so a
    // link can be lost between two frames that the panel has partly answered.
    int closeAfterAnswering = 0;
    int answerDelayMs = 0;       // a request is answered this long after it came (0: at once)
    bool unendedReplies = false; // a reply's closing CR LF is not sent
    bool joinReplies = false;    // a reply is held and goes out in one write with the next

    // The panel's own user codes, when on: each "cu" frame is answered as a panel does, before
    // the table and the callback. A master code field other than the one of `masterCode` is
    // refused with "CU000"; a code that another user number holds with "CU255"; else the
    // number's code is set (or cleared, for twelve "0") and "CU" + the number is answered.
    bool codeSlots = false;
    QString masterCode;                // digits, as the site file holds it
    QHash<QString, QString> heldCodes; // user number -> code field, only numbers holding one
    // The reply to a "cu" message under the slot model (empty for another message).
    QByteArray slotAnswer(const QString &message);

    // Frame check of one line (without CR LF): empty when right, else what is wrong.
    static QString checkFrame(const QString &line);
    // The frame the panel expects for a message: length field, message, checksum (no CR LF).
    static QString frame(const QString &message);

signals:
    void clientConnected();
    void clientDisconnected();
    void lineReceived(const QString &line);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handleLine(QTcpSocket *socket, const QByteArray &line);
    void write(const QByteArray &bytes);

    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QPointer<QTcpSocket> m_client;
    QHash<QTcpSocket *, QByteArray> *m_buffers = nullptr;
    QList<QPair<QString, QByteArray>> m_table;
    QStringList m_lines;
    QStringList m_messages;
    QStringList m_violations;
    QByteArray m_held;
    int m_connections = 0;
    int m_refused = 0;
};

#include "platform/winmsg/winmsg.h"

#include "platform/file_watch/own_file.h"
#include "platform/registry/registry.h"
#include "platform/winmsg/wire.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winmsg {

namespace {

// A handle is slot * 1024 + index: the slot names the serving socket, allocated from a counter
// beside the user's settings, so handles stay unique across the user's processes that share
// them, whatever their runtime folders.
constexpr int IndexBits = 10;
constexpr quint32 MaxIndex = (1u << IndexBits) - 1;
constexpr quint32 MaxSlot = (1u << (31 - IndexBits)) - 1;
// A peer that sends half a request and then nothing is dropped after this.
constexpr int IdleMs = 30000;
// How long "is this a window" waits for another process.
constexpr int IsWindowWaitMs = 5000;
// Peers send one request and wait for its answer, so a few connections at a time is all that
// real use needs; past this the oldest idle one is dropped, so a flood cannot use up the
// process's file handles.
constexpr size_t MaxConnections = 32;
// The serving sockets are checked whenever an entry of the private folder changes: one that
// closed (Qt closes it and removes its file when an accept fails) or whose file is gone is made
// again under the same name, so the handles published for it stay valid. Only where the folder
// cannot be watched are they checked this often instead.
constexpr int ListenerCheckMs = 250;

quint32 slotOf(HWND h)
{
    return quint32(h) >> IndexBits;
}

struct Window
{
    HWND parent = 0;
    WNDPROC proc = nullptr;
    QByteArray text;
    std::map<quintptr, std::unique_ptr<QTimer>> timers;
};

struct Connection
{
    std::unique_ptr<QLocalSocket> socket;
    QByteArray buffer;
    std::unique_ptr<QTimer> idle;
    bool busy = false;
    bool closed = false;
    qint64 lastActive = 0;
};

struct Served
{
    quint32 slot = 0;
    quint32 nextIndex = 1;
    QString path;
    std::unique_ptr<QLocalServer> server;
};

class State
{
public:
    std::map<HWND, Window> windows;
    std::map<QString, WNDPROC> classes{{QStringLiteral("STATIC"), &DefWindowProc}};
    std::vector<std::unique_ptr<Served>> served;
    std::list<std::shared_ptr<Connection>> connections;
    quint32 lastError = 0;
    QString folder;
    QElapsedTimer clock;
    std::unique_ptr<QFileSystemWatcher> folderWatch;
    std::unique_ptr<QTimer> listenerCheck;

    bool ownSlot(quint32 slot) const
    {
        for (const auto &s : served)
            if (s->slot == slot)
                return true;
        return false;
    }

    HWND newHandle();
    void accept(QLocalServer *server);
    void process(const std::shared_ptr<Connection> &c);
    void drop(const std::shared_ptr<Connection> &c);
    void pumpIncoming(int waitMs, QLocalSocket *outgoing);
    void checkListeners();

private:
    void watchListeners();
    bool allocateSlot();
    bool listenOn(Served &s);
    void dropOldestIdle();
};

State *g_state = nullptr;

void cleanup()
{
    delete g_state;
    g_state = nullptr;
}

State &state()
{
    if (!g_state) {
        g_state = new State;
        g_state->clock.start();
        qAddPostRoutine(cleanup);
    }
    return *g_state;
}

QString socketPath(const QString &folder, quint32 slot)
{
    return folder + QStringLiteral("/s") + QString::number(slot);
}

enum class Entry { Missing, Own, Foreign };

// What stands at a socket's name: only a socket of this user is used or removed.
Entry entryState(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Entry::Missing;
    return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid() ? Entry::Own : Entry::Foreign;
}

// Whether the process at the other end of a local socket runs as this user.
bool peerIsThisUser(int fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 &&
           size == sizeof cred && cred.uid == ::geteuid();
}

// Makes the private folder when missing and checks it; `why` names a refusal.
bool preparePrivateFolder(QString &folder, QString *why)
{
    folder = privateFolderPath();
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return checkPrivateFolder(folder, uint(::geteuid()), why);
}

bool ensurePrivateFolder(QString &folder)
{
    QString why;
    if (preparePrivateFolder(folder, &why))
        return true;
    // Once per folder and cause: a refused folder is retried at every window and send.
    static QSet<QString> told;
    const QString text = folder + QStringLiteral(": ") + why;
    if (!told.contains(text)) {
        told.insert(text);
        qWarning("winmsg: the private messaging folder %s is refused: %s", qPrintable(folder),
                 qPrintable(why));
    }
    return false;
}

bool State::allocateSlot()
{
    QString dir;
    if (!ensurePrivateFolder(dir))
        return false;
    folder = dir;
    // The counter lies beside the table of published handles, not in the private folder: two
    // sessions of one user with different runtime folders share that table, and a handle
    // counted twice would send one program's messages to another.
    const QString store = registry::storeFolder();
    if (!own_file::makeFolders(store))
        return false;
    QLockFile lock(store + QStringLiteral("/Messaging.slots.lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(10000))
        return false;
    const QString counterPath = store + QStringLiteral("/Messaging.slots");
    own_file::ensureFile(counterPath);
    QFile counter(counterPath);
    quint32 next = 1;
    if (counter.open(QIODevice::ReadOnly)) {
        bool ok = false;
        next = counter.readAll().trimmed().toUInt(&ok);
        if (!ok || next == 0 || next > MaxSlot)
            next = 1;
        counter.close();
    }
    for (quint32 tries = 0; tries < 64; ++tries) {
        const quint32 slot = next;
        next = next >= MaxSlot ? 1 : next + 1;
        if (ownSlot(slot))
            continue;
        const QString path = socketPath(dir, slot);
        if (entryState(path) == Entry::Foreign)
            continue; // never touched: not ours
        if (entryState(path) == Entry::Own) {
            // A socket left by a process that ended answers no connect; a live one is skipped.
            QLocalSocket probe;
            probe.connectToServer(path);
            if (probe.waitForConnected(200))
                continue;
            QLocalServer::removeServer(path);
        }
        auto s = std::make_unique<Served>();
        s->slot = slot;
        s->path = path;
        if (!listenOn(*s))
            continue;
        // A slot the counter does not move past could be handed out again.
        const QByteArray text = QByteArray::number(next);
        if (!counter.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            counter.write(text) != text.size() || !counter.flush()) {
            s->server->close();
            QLocalServer::removeServer(path);
            return false;
        }
        counter.close();
        served.push_back(std::move(s));
        watchListeners();
        return true;
    }
    return false;
}

bool State::listenOn(Served &s)
{
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(s.path))
        return false;
    QLocalServer *raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [this, raw] { accept(raw); });
    if (s.server) {
        s.server->disconnect();
        s.server.release()->deleteLater();
    }
    s.server = std::move(server);
    return true;
}

void State::watchListeners()
{
    if (folderWatch || listenerCheck)
        return;
    folderWatch = std::make_unique<QFileSystemWatcher>();
    if (folderWatch->addPath(folder)) {
        QObject::connect(folderWatch.get(), &QFileSystemWatcher::directoryChanged,
                         folderWatch.get(), [this] { checkListeners(); });
        return;
    }
    folderWatch.reset();
    listenerCheck = std::make_unique<QTimer>();
    QObject::connect(listenerCheck.get(), &QTimer::timeout, listenerCheck.get(),
                     [this] { checkListeners(); });
    listenerCheck->start(ListenerCheckMs);
}

void State::checkListeners()
{
    for (const auto &s : served) {
        if (s->server && s->server->isListening() && entryState(s->path) == Entry::Own)
            continue;
        // Closed (an accept failed, most likely for want of file handles) or its file is gone:
        // free what idle peers hold and serve the same name again.
        std::vector<std::shared_ptr<Connection>> idle;
        for (const auto &c : connections)
            if (!c->busy)
                idle.push_back(c);
        for (const auto &c : idle)
            drop(c);
        if (s->server)
            s->server->close();
        if (entryState(s->path) == Entry::Own)
            QLocalServer::removeServer(s->path);
        if (entryState(s->path) == Entry::Missing)
            listenOn(*s);
    }
}

void State::dropOldestIdle()
{
    std::shared_ptr<Connection> oldest;
    for (const auto &c : connections)
        if (!c->busy && !c->closed && (!oldest || c->lastActive < oldest->lastActive))
            oldest = c;
    if (oldest)
        drop(oldest);
}

HWND State::newHandle()
{
    if (served.empty() || served.back()->nextIndex > MaxIndex) {
        if (!allocateSlot())
            return 0;
    }
    Served &s = *served.back();
    return HWND((s.slot << IndexBits) | s.nextIndex++);
}

void State::accept(QLocalServer *server)
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        if (!peerIsThisUser(int(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        while (connections.size() >= MaxConnections) {
            const size_t before = connections.size();
            dropOldestIdle();
            if (connections.size() == before)
                break; // every one is in the middle of a request
        }
        auto c = std::make_shared<Connection>();
        c->socket.reset(socket);
        c->lastActive = clock.elapsed();
        socket->setParent(nullptr);
        c->idle = std::make_unique<QTimer>();
        c->idle->setSingleShot(true);
        c->idle->start(IdleMs);
        std::weak_ptr<Connection> weak = c;
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, weak] {
            if (auto c = weak.lock())
                process(c);
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, weak] {
            if (auto c = weak.lock())
                drop(c);
        });
        QObject::connect(c->idle.get(), &QTimer::timeout, c->idle.get(), [this, weak] {
            if (auto c = weak.lock())
                drop(c);
        });
        connections.push_back(c);
        process(c);
    }
}

void State::drop(const std::shared_ptr<Connection> &c)
{
    c->closed = true;
    if (c->busy)
        return; // the request in hand finishes first; process() drops it afterwards
    connections.remove(c);
    if (c->socket) {
        c->socket->disconnect();
        c->socket->abort();
        // Signals of this socket may still be on the stack; delete it from the event loop.
        c->socket.release()->deleteLater();
    }
    if (c->idle) {
        c->idle->disconnect();
        c->idle.release()->deleteLater();
    }
}

LRESULT dispatch(HWND h, quint32 msg, WPARAM w, LPARAM l, bool *found);

void State::process(const std::shared_ptr<Connection> &c)
{
    if (c->busy || c->closed || !c->socket)
        return;
    if (c->socket->bytesAvailable())
        c->buffer.append(c->socket->readAll());
    while (!c->closed) {
        wire::Request r;
        const wire::Parse p = wire::take(c->buffer, r);
        if (p == wire::Parse::NeedMore)
            break;
        if (p == wire::Parse::Bad) {
            drop(c);
            return;
        }
        c->idle->start(IdleMs);
        c->lastActive = clock.elapsed();
        wire::Status status = wire::Done;
        qint64 result = 0;
        if (r.op == wire::OpIsWindow) {
            status = windows.count(r.handle) ? wire::Done : wire::NoWindow;
            result = status == wire::Done;
        } else if (r.msg != WM_SETTEXT) {
            // Other messages may carry pointers, which mean nothing in this process.
            status = wire::Refused;
        } else if (!windows.count(r.handle)) {
            status = wire::NoWindow;
        } else {
            c->busy = true;
            QByteArray text = r.text; // the text up to its first NUL, as a set-text carries it
            text.truncate(qsizetype(std::strlen(text.constData())));
            bool found = false;
            result =
                dispatch(r.handle, WM_SETTEXT, WPARAM(r.wParam), LPARAM(text.constData()), &found);
            if (!found)
                status = wire::NoWindow;
            c->busy = false;
        }
        if (c->closed) {
            drop(c);
            return;
        }
        c->socket->write(wire::encodeAnswer(status, result));
        c->socket->flush();
        if (c->closed || !c->socket)
            return;
        if (c->socket->bytesAvailable())
            c->buffer.append(c->socket->readAll());
    }
    if (c->closed)
        drop(c);
}

// Handles set-texts that other processes send to this one while a send of ours waits.
void State::pumpIncoming(int waitMs, QLocalSocket *outgoing)
{
    std::vector<pollfd> fds;
    std::vector<QLocalServer *> servers;
    std::vector<std::shared_ptr<Connection>> conns;
    if (outgoing)
        fds.push_back({int(outgoing->socketDescriptor()), POLLIN, 0});
    for (const auto &s : served) {
        fds.push_back({int(s->server->socketDescriptor()), POLLIN, 0});
        servers.push_back(s->server.get());
    }
    for (const auto &c : connections) {
        if (c->busy || c->closed || !c->socket)
            continue;
        fds.push_back({int(c->socket->socketDescriptor()), POLLIN, 0});
        conns.push_back(c);
    }
    const int n = ::poll(fds.data(), nfds_t(fds.size()), waitMs);
    if (n <= 0)
        return;
    size_t k = outgoing ? 1 : 0;
    for (QLocalServer *server : servers) {
        if (fds[k++].revents) {
            server->waitForNewConnection(0);
            accept(server);
        }
    }
    for (const auto &c : conns) {
        if (fds[k++].revents && !c->closed && c->socket) {
            c->socket->waitForReadyRead(0); // may handle the request (readyRead) and drop it
            if (c->closed || !c->socket)
                continue;
            if (c->socket->state() != QLocalSocket::ConnectedState &&
                !c->socket->bytesAvailable()) {
                drop(c);
                continue;
            }
            process(c);
        }
    }
}

LRESULT dispatch(HWND h, quint32 msg, WPARAM w, LPARAM l, bool *found)
{
    State &s = state();
    auto it = s.windows.find(h);
    if (it == s.windows.end()) {
        *found = false;
        return 0;
    }
    *found = true;
    WNDPROC proc = it->second.proc;
    return proc ? proc(h, msg, w, l) : DefWindowProc(h, msg, w, l);
}

// A send to another process. timeoutMs < 0 waits without end.
bool sendRemote(State &s, wire::Request request, int timeoutMs, qint64 *result)
{
    const quint32 slot = slotOf(request.handle);
    if (slot == 0 || s.folder.isEmpty()) {
        // This process serves nothing yet; find the folder all the same.
        QString dir;
        if (slot == 0 || !ensurePrivateFolder(dir)) {
            SetLastError(slot == 0 ? ERROR_INVALID_WINDOW_HANDLE : ERROR_PRIVATE_FOLDER);
            return false;
        }
        s.folder = dir;
    }
    const QString path = socketPath(s.folder, slot);
    switch (entryState(path)) {
    case Entry::Missing:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    case Entry::Foreign:
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    case Entry::Own:
        break;
    }
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    QLocalSocket socket;
    socket.connectToServer(path);
    const int connectWait = timeoutMs < 0 ? 30000 : qMax(1, int(deadline.remainingTime()));
    if (!socket.waitForConnected(connectWait)) {
        // A socket nobody serves refuses at once: the process that owned the window has ended.
        SetLastError(timeoutMs >= 0 && deadline.hasExpired() ? ERROR_TIMEOUT
                                                             : ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!peerIsThisUser(int(socket.socketDescriptor()))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    socket.write(wire::encode(request));
    socket.flush();
    QByteArray answer;
    for (;;) {
        if (socket.bytesAvailable())
            answer.append(socket.readAll());
        if (answer.size() >= wire::AnswerSize)
            break;
        if (socket.state() != QLocalSocket::ConnectedState) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if (deadline.hasExpired()) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        if (socket.bytesToWrite())
            socket.waitForBytesWritten(0);
        const qint64 left = deadline.remainingTime();
        s.pumpIncoming(left < 0 ? 100 : int(qMin<qint64>(left, 100)), &socket);
        socket.waitForReadyRead(0);
    }
    const auto status = wire::Status(quint8(answer.at(0)));
    *result = qFromBigEndian<qint64>(answer.constData() + 1);
    if (status == wire::NoWindow) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (status != wire::Done) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

bool send(HWND h, quint32 msg, WPARAM w, LPARAM l, int timeoutMs, LRESULT *result)
{
    State &s = state();
    *result = 0;
    if (s.ownSlot(slotOf(h))) {
        bool found = false;
        const LRESULT r = dispatch(h, msg, w, l, &found);
        if (!found) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        *result = r;
        SetLastError(ERROR_SUCCESS);
        return true;
    }
    if (msg != WM_SETTEXT) {
        SetLastError(slotOf(h) == 0 ? ERROR_INVALID_WINDOW_HANDLE : ERROR_ACCESS_DENIED);
        return false;
    }
    wire::Request request;
    request.op = wire::OpSend;
    request.handle = h;
    request.msg = msg;
    request.wParam = w;
    if (l) {
        const char *text = reinterpret_cast<const char *>(l);
        request.text = QByteArray(text, qsizetype(qMin<size_t>(std::strlen(text), wire::MaxText)));
    }
    qint64 answer = 0;
    if (!sendRemote(s, request, timeoutMs, &answer))
        return false;
    *result = LRESULT(answer);
    SetLastError(ERROR_SUCCESS);
    return true;
}

} // namespace

bool RegisterClass(const QString &className, WNDPROC proc)
{
    State &s = state();
    if (s.classes.count(className)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return false;
    }
    s.classes[className] = proc ? proc : &DefWindowProc;
    return true;
}

HWND CreateWindow(const QString &className, const QByteArray &text, HWND parent)
{
    State &s = state();
    auto cls = s.classes.find(className);
    if (cls == s.classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return 0;
    }
    if (parent && !s.windows.count(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const HWND h = s.newHandle();
    if (!h) {
        SetLastError(ERROR_PRIVATE_FOLDER);
        return 0;
    }
    Window &w = s.windows[h];
    w.parent = parent;
    w.proc = cls->second;
    w.text = text;
    return h;
}

bool DestroyWindow(HWND hwnd)
{
    State &s = state();
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    std::vector<HWND> children;
    for (const auto &[h, w] : s.windows)
        if (w.parent == hwnd)
            children.push_back(h);
    for (HWND child : children)
        DestroyWindow(child);
    it = s.windows.find(hwnd);
    if (it != s.windows.end()) {
        for (auto &[id, timer] : it->second.timers)
            timer.release()->deleteLater();
        s.windows.erase(it);
    }
    return true;
}

bool IsWindow(HWND hwnd)
{
    State &s = state();
    if (s.windows.count(hwnd))
        return true;
    if (hwnd == 0 || s.ownSlot(slotOf(hwnd)))
        return false;
    const quint32 saved = s.lastError;
    wire::Request request;
    request.op = wire::OpIsWindow;
    request.handle = hwnd;
    qint64 answer = 0;
    const bool ok = sendRemote(s, request, IsWindowWaitMs, &answer) && answer != 0;
    s.lastError = saved;
    return ok;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc)
{
    State &s = state();
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end() || !proc) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    WNDPROC old = it->second.proc;
    it->second.proc = proc;
    return old;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, quint32 msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, quint32 msg, WPARAM wParam, LPARAM lParam)
{
    State &s = state();
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end())
        return 0;
    QByteArray &text = it->second.text;
    switch (msg) {
    case WM_SETTEXT:
        text = lParam ? QByteArray(reinterpret_cast<const char *>(lParam)) : QByteArray();
        return 1;
    case WM_GETTEXT: {
        char *buffer = reinterpret_cast<char *>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        const qsizetype n = qMin<qsizetype>(text.size(), qsizetype(wParam) - 1);
        std::memcpy(buffer, text.constData(), size_t(n));
        buffer[n] = '\0';
        return n;
    }
    case WM_GETTEXTLENGTH:
        return text.size();
    default:
        return 0;
    }
}

int GetWindowText(HWND hwnd, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    if (!state().windows.count(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    bool found = false;
    return int(dispatch(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(buffer), &found));
}

LRESULT SendMessage(HWND hwnd, quint32 msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    send(hwnd, msg, wParam, lParam, -1, &result);
    return result;
}

LRESULT SendMessageTimeout(HWND hwnd, quint32 msg, WPARAM wParam, LPARAM lParam, quint32 timeoutMs,
                           LRESULT *result)
{
    LRESULT r = 0;
    const bool ok = send(hwnd, msg, wParam, lParam, int(qMin<quint32>(timeoutMs, 0x7fffffff)), &r);
    if (result)
        *result = r;
    return ok ? 1 : 0;
}

quint32 GetLastError()
{
    return state().lastError;
}

void SetLastError(quint32 code)
{
    state().lastError = code;
}

quintptr SetTimer(HWND hwnd, quintptr idEvent, quint32 elapseMs, TIMERPROC proc)
{
    State &s = state();
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end() || !proc) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto &slot = it->second.timers[idEvent];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        slot->setSingleShot(true);
    }
    QTimer *timer = slot.get();
    timer->disconnect();
    QObject::connect(timer, &QTimer::timeout, timer, [hwnd, idEvent, proc] {
        State &s = state();
        auto w = s.windows.find(hwnd);
        if (w == s.windows.end())
            return;
        auto t = w->second.timers.find(idEvent);
        if (t != w->second.timers.end()) {
            t->second.release()->deleteLater();
            w->second.timers.erase(t);
        }
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        proc(hwnd, WM_TIMER, idEvent, quint32(clock.elapsed()));
    });
    timer->start(int(qMin<quint32>(elapseMs, 0x7fffffff)));
    return idEvent;
}

bool KillTimer(HWND hwnd, quintptr idEvent)
{
    State &s = state();
    auto w = s.windows.find(hwnd);
    if (w == s.windows.end())
        return false;
    auto t = w->second.timers.find(idEvent);
    if (t == w->second.timers.end())
        return false;
    t->second->stop();
    t->second->disconnect();
    t->second.release()->deleteLater();
    w->second.timers.erase(t);
    return true;
}

namespace {

// A socket's name must fit the system's 108 bytes with its NUL: the folder, "/s" and a slot of
// up to seven digits.
constexpr qsizetype MaxFolderBytes = 108 - 1 - qsizetype(sizeof("/s2097151") - 1);

// Whether the runtime folder is the user's own and nobody else can make entries in it.
bool runtimeFolderIsPrivate(const QString &runtime)
{
    struct stat st;
    return ::stat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 0022) == 0;
}

// The user's random part of the /tmp folder's name, made at first use and kept in the user's
// settings; empty when the settings cannot hold it.
QString folderSecret()
{
    const QString app = QStringLiteral("Messaging");
    const QString section = QStringLiteral("Folder");
    const QString key = QStringLiteral("Key");
    const QString store = registry::storeFolder();
    // Whoever reads the secret can take the folder's name first: its file is the user's alone,
    // whatever mode it was found with.
    const QString file = store + QStringLiteral("/") + app + QStringLiteral(".ini");
    own_file::keepPrivate(file);
    QString secret = registry::GetSetting(app, section, key);
    if (!secret.isEmpty())
        return secret;
    if (!own_file::makeFolders(store))
        return QString();
    // Two processes starting together must agree on one.
    QLockFile lock(store + QStringLiteral("/Messaging.lock"));
    if (!lock.tryLock(10000))
        return QString();
    secret = registry::GetSetting(app, section, key);
    if (!secret.isEmpty())
        return secret;
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(random.begin(), random.end());
    try {
        registry::SaveSetting(app, section, key, QString::fromLatin1(random.toHex()));
    } catch (const registry::Error &) {
        return QString();
    }
    return registry::GetSetting(app, section, key);
}

} // namespace

QString privateFolderPath()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    runtime = QDir::isAbsolutePath(runtime) ? QDir::cleanPath(runtime) : QString();
    // The user's own runtime folder, where no other user can take the name first.
    if (!runtime.isEmpty() && runtimeFolderIsPrivate(runtime)) {
        const QString folder = runtime + QStringLiteral("/keyward-msg");
        if (QFile::encodeName(folder).size() <= MaxFolderBytes)
            return folder;
    }
    // Otherwise a short name in /tmp, one per user and runtime folder, that holds the user's
    // secret so nobody else can compute it and take it first. Without a secret the name is the
    // runtime folder's hash alone (a folder taken by another user is then refused and logged).
    const QString secret = folderSecret();
    QByteArray input = QFile::encodeName(runtime);
    if (!secret.isEmpty())
        input = secret.toLatin1() + '\n' + input;
    const QByteArray key = QCryptographicHash::hash(input, QCryptographicHash::Sha256)
                               .toHex()
                               .left(secret.isEmpty() ? 12 : 24);
    return QStringLiteral("/tmp/kw-msg-") + QString::number(::geteuid()) + QLatin1Char('-') +
           QString::fromLatin1(key);
}

QString privateFolderRefusal()
{
    QString folder;
    QString why;
    if (preparePrivateFolder(folder, &why))
        return QString();
    return QStringLiteral("the private messaging folder %1 is refused: %2").arg(folder, why);
}

bool checkPrivateFolder(const QString &path, uint uid, QString *why)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    auto refuse = [why](const char *reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return false;
    };
    if (::lstat(native.constData(), &st) != 0)
        return refuse("missing");
    if (!S_ISDIR(st.st_mode))
        return refuse("not a folder");
    if (st.st_uid != uid)
        return refuse("owned by another user");
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return refuse("rights cannot be narrowed");
    return true;
}

} // namespace winmsg

#pragma once
// Window messaging between the user's processes: receiving windows with 32-bit handles that are
// unique across the user's processes that share one settings folder, window procedures that can be
// replaced (subclassing), set-text sends that block or give up after a time-out, "is this a
// window", the last error of a send, and per-window timers.
//
// A send to a window of the own process calls its procedure directly. Windows of other
// processes are reached over a local socket: every process that owns windows serves them on a
// socket in a private per-user folder (mode 0700, refused when another user owns it). Entries
// of another owner in it and peers of another user are refused; connections are bounded and a
// serving socket that closes is made again. Only
// WM_SETTEXT crosses processes; its text travels as 8-bit characters (Latin-1), up to the first
// NUL. While a send waits for its answer, set-texts sent to this process's own windows are still
// handled, so two processes can send to each other without a deadlock; nothing else (timers,
// input, other events) runs during the wait.
//
// Everything runs on the thread of the application object; a QCoreApplication must exist.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace winmsg {

using HWND = qint32;
using WPARAM = quintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;
using WNDPROC = LRESULT (*)(HWND hwnd, quint32 msg, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND hwnd, quint32 msg, quintptr idEvent, quint32 time);

// Messages the layer knows. WM_SETTEXT: lParam points to a NUL-ended 8-bit text; the default
// procedure stores it and answers 1. WM_GETTEXT: wParam is the buffer size, lParam the buffer;
// answers the number of characters copied (at most size - 1, then a NUL).
constexpr quint32 WM_SETTEXT = 0x000C;
constexpr quint32 WM_GETTEXT = 0x000D;
constexpr quint32 WM_GETTEXTLENGTH = 0x000E;
constexpr quint32 WM_TIMER = 0x0113;

// Last-error codes.
constexpr quint32 ERROR_SUCCESS = 0;
constexpr quint32 ERROR_ACCESS_DENIED = 5;
constexpr quint32 ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr quint32 ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr quint32 ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr quint32 ERROR_TIMEOUT = 1460;
// The private folder cannot be used (another owner, not a folder, cannot be created).
constexpr quint32 ERROR_PRIVATE_FOLDER = 0x20000001;

// The class "STATIC" always exists; its procedure is DefWindowProc.
// Returns false (last error ERROR_CLASS_ALREADY_EXISTS) when the name is taken.
bool RegisterClass(const QString &className, WNDPROC proc);
// A window of a registered class with the given text, 0 on failure (unknown class, private
// folder refused). A parent's destruction destroys its children.
HWND CreateWindow(const QString &className, const QByteArray &text, HWND parent = 0);
// Destroys a window of this process (and its children and timers); false for any other handle.
bool DestroyWindow(HWND hwnd);
// Whether the handle names a live window, in this process or another.
bool IsWindow(HWND hwnd);
// Replaces a window's procedure (own windows only); returns the previous one, nullptr on error.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, quint32 msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, quint32 msg, WPARAM wParam, LPARAM lParam);
// Copies at most size - 1 characters of an own window's text and a NUL; returns the count.
int GetWindowText(HWND hwnd, char *buffer, int size);

// Blocking send: returns the procedure's answer, 0 on failure. Sets the last error: 0 after a
// delivered message, ERROR_INVALID_WINDOW_HANDLE when the handle names no window.
LRESULT SendMessage(HWND hwnd, quint32 msg, WPARAM wParam, LPARAM lParam);
// As SendMessage, but gives up after timeoutMs (last error ERROR_TIMEOUT). Returns non-zero
// when the message was delivered; the answer goes to *result when given.
LRESULT SendMessageTimeout(HWND hwnd, quint32 msg, WPARAM wParam, LPARAM lParam, quint32 timeoutMs,
                           LRESULT *result);
quint32 GetLastError();
void SetLastError(quint32 code);

// A timer of an own window: after `elapseMs` it calls `proc` once (WM_TIMER, the id, the tick
// count). Setting an id again before it fires restarts it. Returns the id, 0 on error.
quintptr SetTimer(HWND hwnd, quintptr idEvent, quint32 elapseMs, TIMERPROC proc);
bool KillTimer(HWND hwnd, quintptr idEvent);

// The private folder the sockets live in: $XDG_RUNTIME_DIR/keyward-msg when the runtime folder
// is the user's own, not writable by others, and short enough for socket names; otherwise
// /tmp/kw-msg-<uid>-<key>, the key derived from a random secret kept in the user's settings
// (made at first use) and the runtime folder, so no other user can compute the name and take
// it first. Created with mode 0700 when missing (at first use, not here).
QString privateFolderPath();
// Makes the private folder when missing and checks it: empty when it can be used, else a text
// that names the folder and the cause of its refusal (which the layer also warns of once).
QString privateFolderRefusal();
// Whether `path` is a real folder (not a link) owned by `uid`; a folder of that owner with
// wider rights is narrowed to 0700 first. `why` receives the reason of a refusal.
bool checkPrivateFolder(const QString &path, uint uid, QString *why = nullptr);

} // namespace winmsg

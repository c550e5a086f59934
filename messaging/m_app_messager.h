#pragma once
// Module mAppMessager: the procedures of the hidden windows, the delivery timer and the
// diagnostic log, with the module state that every instance of the process shares.
#include "messaging/postwick2.h"
#include "platform/winmsg/winmsg.h"

#include <QDate>

namespace mAppMessager {

// The timer that delivers queued asynchronous messages.
constexpr quintptr AsyncTimerId = 99;
constexpr int MaxReadChars = 99;
constexpr char AliveProbe[] = "???ALIVE???";

// The instance that receives every message of this process's hidden controls (counted).
Postwick2::_IAppMessage *MessageTarget();
// Replaces MessageTarget: adds a reference to `target`, releases the previous one.
void SetMessageTarget(Postwick2::_IAppMessage *target);
winmsg::WNDPROC OldControlProc();
void SetOldControlProc(winmsg::WNDPROC proc);

winmsg::LRESULT AppWindowProc(winmsg::HWND hwnd, quint32 msg, winmsg::WPARAM wParam,
                              winmsg::LPARAM lParam);
winmsg::LRESULT ControlWindowProc(winmsg::HWND hwnd, quint32 msg, winmsg::WPARAM wParam,
                                  winmsg::LPARAM lParam);
void TimerProc(winmsg::HWND hwnd, quint32 msg, quintptr idEvent, quint32 time);
winmsg::WNDPROC FunctionAddress(winmsg::WNDPROC proc);

// The receive path's reading of a text: mode, key and message when it has at least three
// "|" fields and a first field whose leading number fits 32 bits.
struct Parsed
{
    qint32 mode = 0;
    QString from;
    QString message;
};
bool ParseMessageText(const QString &text, Parsed &out);

// Appends one line to the diagnostic log; errors lose the line.
void WriteLogFile(const QString &text);
QString GetLogFolder();
// The log's file: GetLogFolder()/<component file name without extension>_yyyymmdd.txt.
QString LogFilePath(const QDate &day);

} // namespace mAppMessager

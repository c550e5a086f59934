#pragma once
// The frames of the local socket between processes. A request: magic "KWM1", op (1 byte),
// handle, message (4 bytes each), wParam (8), text length (4), text. An answer: status (1 byte),
// result (8). Numbers are big-endian.
#include <QByteArray>
#include <QtEndian>

#include <optional>

namespace winmsg::wire {

constexpr char Magic[4] = {'K', 'W', 'M', '1'};
constexpr int RequestHeader = 4 + 1 + 4 + 4 + 8 + 4;
constexpr int AnswerSize = 1 + 8;
// Window texts are short; anything longer is a broken or hostile peer.
constexpr quint32 MaxText = 64 * 1024;

enum Op : quint8 { OpSend = 1, OpIsWindow = 2 };
enum Status : quint8 { Done = 0, NoWindow = 1, Refused = 2 };

struct Request
{
    quint8 op = OpSend;
    qint32 handle = 0;
    quint32 msg = 0;
    quint64 wParam = 0;
    QByteArray text;
};

QByteArray encode(const Request &r);
QByteArray encodeAnswer(Status status, qint64 result);

enum class Parse { NeedMore, Bad, Ok };
// Takes one request from the front of `buffer` when a whole one is there.
Parse take(QByteArray &buffer, Request &out);

} // namespace winmsg::wire

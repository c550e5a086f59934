/*
 * Serializes the cross-process messaging frames and cuts whole requests off the front of a receive
 * buffer. encode writes the fields in the order take reads them back at fixed offsets after the
 * magic. take changes the buffer only when it returns Ok, so a caller can append bytes as they
 * arrive and call it again.
 */
#include "platform/winmsg/wire.h"

#include <cstring>

namespace winmsg::wire {

namespace {
// Writes v big-endian into a buffer of exactly sizeof(T) bytes and appends them, so a quint32 of 1
// adds 00 00 00 01.
template<class T> void put(QByteArray &b, T v)
{
    char raw[sizeof(T)];
    qToBigEndian(v, raw);
    b.append(raw, sizeof(T));
}
template<class T> T get(const char *p)
{
    return qFromBigEndian<T>(p);
}
} // namespace

QByteArray encode(const Request &r)
{
    QByteArray b;
    b.reserve(RequestHeader + r.text.size());
    b.append(Magic, 4);
    put<quint8>(b, r.op);
    put<qint32>(b, r.handle);
    put<quint32>(b, r.msg);
    put<quint64>(b, r.wParam);
    put<quint32>(b, quint32(r.text.size()));
    b.append(r.text);
    return b;
}

QByteArray encodeAnswer(Status status, qint64 result)
{
    QByteArray b;
    put<quint8>(b, status);
    put<qint64>(b, result);
    return b;
}

Parse take(QByteArray &buffer, Request &out)
{
    // Compares only the bytes already present, at most four, so a wrong prefix such as "XX" is
    // rejected without waiting for more data.
    const int have = int(qMin<qsizetype>(buffer.size(), 4));
    if (std::memcmp(buffer.constData(), Magic, size_t(have)) != 0)
        return Parse::Bad;
    if (buffer.size() < RequestHeader)
        return Parse::NeedMore;
    const char *p = buffer.constData() + 4;
    Request r;
    // Offsets after the magic: op 0, handle 1, msg 5, wParam 9, length 17, which gives the 25
    // bytes of RequestHeader.
    r.op = get<quint8>(p);
    r.handle = get<qint32>(p + 1);
    r.msg = get<quint32>(p + 5);
    r.wParam = get<quint64>(p + 9);
    const quint32 length = get<quint32>(p + 17);
    // An unknown op or an oversized length is rejected before waiting for the text, so a huge
    // length never makes the caller buffer toward it.
    if (r.op != OpSend && r.op != OpIsWindow)
        return Parse::Bad;
    if (length > MaxText)
        return Parse::Bad;
    if (buffer.size() < RequestHeader + qsizetype(length))
        return Parse::NeedMore;
    r.text = buffer.mid(RequestHeader, length);
    // Removes exactly one frame, so the bytes of a following request stay for the next call.
    buffer.remove(0, RequestHeader + length);
    out = std::move(r);
    return Parse::Ok;
}

} // namespace winmsg::wire

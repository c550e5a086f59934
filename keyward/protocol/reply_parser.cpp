/*
 * Decodes panel replies by fixed character positions and splits received text into replies.
 * parseReply classifies a text by its characters from position 3 and, for "LD", fills an
 * event_log_entry through eventTimeText and eventDateText. ReplyAssembler keeps text with no CR LF
 * yet in m_unended and queues each complete line, while push and take keep m_held equal to the
 * total length of the queued replies.
 */
#include "keyward/protocol/reply_parser.h"

#include "keyward/protocol/crlf.h"

#include <algorithm>

namespace {

// Characters `from` (counted from 1) for `width`, or what there is of them.
QString replyField(const QString &text, qsizetype from, qsizetype width)
{
    // A short text gives a short or empty field rather than failing, so a reply that was cut off
    // still parses.
    return text.mid(from - 1, width);
}

bool isTwoDigits(const QString &s)
{
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    return s.size() == 2 && digit(s.at(0)) && digit(s.at(1));
}

bool isDigits(const QString &s)
{
    return std::all_of(s.begin(), s.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

bool isWholeCodeResult(const QString &result)
{
    // "200" to "254", "256" and "12a" are refused, and the reply then counts as unreadable.
    if (result.size() != 3 || !isDigits(result))
        return false;
    const int n = result.toInt();
    return n <= 199 || n == 255;
}

EventHour eventHour(const QString &hourField)
{
    if (!isTwoDigits(hourField))
        return {};
    const int h = hourField.toInt();
    // Worked values: "00" gives 12 AM, "13" gives 1 PM, "24" gives 12 PM, and "25" gives two empty
    // texts.
    if (h == 0)
        return {QStringLiteral("12"), QStringLiteral("AM")};
    if (h < 12)
        return {QString::number(h), QStringLiteral("AM")};
    if (h == 12 || h == 24)
        return {QStringLiteral("12"), QStringLiteral("PM")};
    if (h < 24)
        return {QString::number(h - 12), QStringLiteral("PM")};
    return {};
}

QString eventTimeText(const QString &hourField, const QString &minute)
{
    const EventHour hour = eventHour(hourField);
    return hour.text + QLatin1Char(':') + minute + QLatin1Char(' ') + hour.suffix;
}

std::optional<QString> eventDateText(const QString &eventDateFormat, const QString &day,
                                     const QString &month, const QString &year)
{
    const auto join = [](const QString &a, const QString &b, const QString &c) {
        return a + QLatin1Char('/') + b + QLatin1Char('/') + c;
    };
    if (eventDateFormat == QLatin1String("DD/MM/YY"))
        return join(day, month, year);
    if (eventDateFormat == QLatin1String("MM/DD/YY"))
        return join(month, day, year);
    if (eventDateFormat == QLatin1String("YY/MM/DD"))
        return join(year, month, day);
    if (eventDateFormat == QLatin1String("YY/DD/MM"))
        return join(year, day, month);
    return std::nullopt;
}

PanelReply parseReply(const QString &text, const QString &eventDateFormat)
{
    PanelReply reply;
    const QString rp = replyField(text, 3, 6);
    const QString type = replyField(text, 3, 2);
    // The six-character "RP" tests come first; any other "RP" reply matches neither "CU" nor "LD"
    // and stays Ignored.
    if (rp == QLatin1String("RP0000")) {
        reply.kind = PanelReplyKind::ProgrammingModeLeft;
    } else if (rp == QLatin1String("RP0100")) {
        reply.kind = PanelReplyKind::ProgrammingModeEntered;
    } else if (type == QLatin1String("CU")) {
        reply.result = replyField(text, 5, 3);
        reply.kind = isWholeCodeResult(reply.result) ? PanelReplyKind::CodeResult
                                                     : PanelReplyKind::UnreadableCodeResult;
    } else if (type == QLatin1String("LD")) {
        reply.kind = PanelReplyKind::EventLogEntry;
        event_log_entry &e = reply.entry;
        e.code = replyField(text, 5, 4);
        e.number = replyField(text, 9, 3);
        e.area = replyField(text, 12, 1);
        e.time = eventTimeText(replyField(text, 13, 2), replyField(text, 15, 2));
        // The day is at position 19, the month at 17 and the year at 25; positions 21 to 24 are
        // never read.
        e.date = eventDateText(eventDateFormat, replyField(text, 19, 2), replyField(text, 17, 2),
                               replyField(text, 25, 2));
    }
    return reply;
}

void ReplyAssembler::push(const QString &reply)
{
    // Empty lines are not queued, so take never returns an empty reply.
    if (reply.isEmpty())
        return;
    m_held += reply.size();
    m_replies.push_back(reply);
}

int ReplyAssembler::add(const QString &received)
{
    m_unended += received;
    int completed = 0;
    qsizetype from = 0;
    // Each pass cuts one line and moves past its CR LF: "A\r\nB\r\nC" queues "A" and "B" and
    // leaves "C" waiting. The count also includes empty lines, which push drops.
    for (qsizetype end; (end = m_unended.indexOf(CRLF, from)) >= 0; from = end + CRLF.size()) {
        push(m_unended.mid(from, end - from));
        ++completed;
    }
    // Only the consumed prefix is removed, so a CR split across two reads is joined with its LF on
    // the next add.
    m_unended.remove(0, from);
    // Text with no CR LF past the limit is handed over as one reply and counted as completed.
    if (m_unended.size() > MaxUnended) {
        endUnended();
        ++completed;
    }
    return completed;
}

std::optional<QString> ReplyAssembler::take()
{
    if (m_replies.empty())
        return std::nullopt;
    QString reply = std::move(m_replies.front());
    m_replies.pop_front();
    // Subtracting the reply's size keeps held() equal to the queued lengths plus the waiting text.
    m_held -= reply.size();
    return reply;
}

void ReplyAssembler::endUnended()
{
    // push drops an empty text, so ending when nothing waits adds no reply.
    push(m_unended);
    m_unended.clear();
}

#pragma once
// The panel reply parser: decodes what arrived on the panel connection. Pure logic: text in,
// decoded replies out; the main window acts on them.
#include <QString>

#include <deque>
#include <optional>

enum class PanelReplyKind {
    Ignored,                // matches no reply: dropped without a trace
    ProgrammingModeLeft,    // "RP0000"
    ProgrammingModeEntered, // "RP0100"
    CodeResult,             // "CU" with a whole result: see PanelReply::result
    UnreadableCodeResult,   // "CU" with anything else (a reply cut short): neither outcome
    EventLogEntry,          // "LD": see PanelReply::entry
};

// One decoded "LD" reply, as the download window's hidden fields take it.
struct event_log_entry
{
    QString time; // Text2: hour 1 to 12, ":", minute, " ", "AM"/"PM"
    // Text3: day, month and year joined by "/" in the order of event_date_format;
    // none for an unknown order (the field then keeps what it held).
    std::optional<QString> date;
    QString area;   // Text5: one character, as received
    QString code;   // Text4: the four-digit event code; DescribeEvent's first argument
    QString number; // DescribeEvent's second argument, with its leading zeros
};

struct PanelReply
{
    PanelReplyKind kind = PanelReplyKind::Ignored;
    // CodeResult: positions 5-7; "000" invalid authorization, "255" code already in use,
    // "001" to "199" the number of the user whose code was changed. UnreadableCodeResult: what
    // positions 5-7 held.
    QString result;
    event_log_entry entry; // EventLogEntry only
};

// The hour table: hour field "00" to "24" to the hour text and the suffix ("AM"/"PM").
// Any other field gives two empty texts.
struct EventHour
{
    QString text;
    QString suffix;
};
EventHour eventHour(const QString &hourField);

// "1:05 PM" from hour "13" and minute "05"; an hour outside the table gives ":05 ".
QString eventTimeText(const QString &hourField, const QString &minute);

// The date text in the order of `eventDateFormat` ("DD/MM/YY", "MM/DD/YY", "YY/MM/DD",
// "YY/DD/MM"); none for any other value.
std::optional<QString> eventDateText(const QString &eventDateFormat, const QString &day,
                                     const QString &month, const QString &year);

// Whether positions 5-7 of a "CU" reply are a result the panel sends: "000", "255" or a user
// number "001" to "199". Anything else is a reply cut short or garbled, and says nothing.
bool isWholeCodeResult(const QString &result);

// One reply, read from its first character (positions 1 and 2 are never read; no length or
// checksum is tested). `eventDateFormat` orders the date of an "LD" reply.
PanelReply parseReply(const QString &text, const QString &eventDateFormat);

// Gathers what the panel sends into whole replies: a reply ends with CR LF, however many reads
// it took, and several in one read are several replies. A text that gets no CR LF is handed
// over as it stands when the owner ends it (after a short wait), or once it grows too long.
class ReplyAssembler
{
public:
    // Longest text kept waiting for its CR LF.
    static constexpr qsizetype MaxUnended = 4096;

    // Adds received text; returns how many replies it completed.
    int add(const QString &received);
    // The oldest complete reply without its CR LF; empty lines are no replies.
    std::optional<QString> take();
    bool hasReplies() const { return !m_replies.empty(); }
    // Text after the last CR LF, still waiting.
    bool hasUnended() const { return !m_unended.isEmpty(); }
    // Makes the waiting text a reply as it stands, after those already complete.
    void endUnended();
    // Characters held, complete and waiting.
    qsizetype held() const { return m_held + m_unended.size(); }

private:
    void push(const QString &reply);

    std::deque<QString> m_replies;
    QString m_unended;
    qsizetype m_held = 0;
};

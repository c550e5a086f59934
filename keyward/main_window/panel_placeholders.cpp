// Placeholders of the reply parser and the event-log popup until their own file replaces them.
#include "keyward/main_window/main_window.h"
#include "keyward/panel/reply_parser.h"

// Each reply of the data event in turn; the event-log entries wait for their own handler.
void Main::parseReplies(const QString &received)
{
    for (const PanelReply &reply : ::parseReplies(received, event_date_format))
        peopleReply(reply);
}
void Main::event_Click(int) {}

// The event-log road hooked into the main window: its button, its popup's items and the "LD"
// replies of its data-arrival handler.
#include "keyward/controls/pelk_button.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/window_parts.h"
#include "keyward/main_window/main_window.h"
#include "keyward/panel/event_download.h"
#include "keyward/panel/event_log_window.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/protocol/reply_parser.h"

#include <QLabel>
#include <QMenu>

// Adapts Main to the EventLogHost interface that the event-log code calls. It is a child QObject
// of the main window, so it is destroyed with it, and it reaches Main's members through a
// reference.
class Main::EventLogHostOfMain : public QObject, public EventLogHost
{
public:
    explicit EventLogHostOfMain(Main &main)
        : QObject(&main)
        , m_main(main)
    {
        setObjectName(QStringLiteral("eventLogHost"));
    }
    ~EventLogHostOfMain() override
    {
        // The forms are the main window's children; they go with it.
        download = nullptr;
        log = nullptr;
    }

    ProgramContext &context() override { return m_main.ctx; }
    QWidget *window() override { return &m_main; }
    // Without a connection object the panel counts as not connected, and sendToPanel drops the
    // text.
    bool panelConnected() override { return m_main.Winsock1 && m_main.Winsock1->isConnected(); }
    void sendToPanel(const QString &text) override
    {
        if (m_main.Winsock1)
            m_main.Winsock1->send(text);
    }
    bool programmingModeShown() override
    {
        return m_main.programming_mode_banner && !m_main.programming_mode_banner->isHidden();
    }
    QString databasePath() override { return m_main.database_path; }
    QString &event_date_format() override { return m_main.event_date_format; }
    QString &event_download_state() override { return m_main.event_download_state; }
    void popUpEventMenu() override
    {
        if (!m_main.menu_event_log)
            return;
        QWidget *origin = m_main.client ? m_main.client : &m_main;
        // The popup opens at x 1080 and y 375 twips in client coordinates. That is the Event Log
        // button's left edge, near its bottom, since the button sits at y 15 and is 375 twips
        // high.
        m_main.menu_event_log->popup(origin->mapToGlobal(QPoint(twips(1080), twips(375))));
    }

private:
    Main &m_main;
};

// The host is made on first use, so any of the entry points below may run first; later calls
// return the same object.
EventLogHost &eventLogHost(Main &main)
{
    if (!main.eventLog)
        main.eventLog = new Main::EventLogHostOfMain(main);
    return *main.eventLog;
}

void Main::installEventLog()
{
    EventLogHost &host = eventLogHost(*this);
    auto *event_log =
        pictureButton(client ? client : this, "event_log", QStringLiteral("Event Log"),
                      "x-office-calendar", twipsRect(1080, 15, 1155, 375));
    event_log->raise();
    // The lambda holds the host by reference; the host is a child of the window and lives as long
    // as the button does.
    QObject::connect(event_log, &Pelk_Button::Click, event_log, [&host] { event_log_Click(host); });
}

void Main::eventLogReply(const PanelReply &reply)
{
    // Only event-log entries are passed on here; other reply kinds are ignored by this method.
    if (reply.kind == PanelReplyKind::EventLogEntry)
        receiveEventLogEntry(eventLogHost(*this), reply.entry);
}

void Main::event_Click(int index)
{
    ::event_Click(eventLogHost(*this), index);
}

void Main::unloadEventLog()
{
    // Deletes only the log window. When no log window was made the pointer is null and the delete
    // does nothing.
    if (eventLog)
        delete eventLog->log.data();
}

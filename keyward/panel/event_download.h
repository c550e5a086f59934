#pragma once
// rec_events: downloads the panel's event log entry by entry, with a watchdog that repeats a
// request the panel leaves unanswered. Also the "Event Log" button and its popup's items.
#include <QDialog>
#include <QPointer>

class ProgramContext;
class QLabel;
class QLineEdit;
class ucProgressBar;
class QPushButton;
class QTimer;
class show_log;
class rec_events;
struct event_log_entry;

// What the event-log road needs of the main window: its connection, its shared state and the
// forms of the road that are loaded.
class EventLogHost
{
public:
    virtual ~EventLogHost();
    virtual ProgramContext &context() = 0;
    virtual QWidget *window() = 0; // owner of the loaded forms
    virtual bool panelConnected() = 0;
    virtual void sendToPanel(const QString &text) = 0;
    virtual bool programmingModeShown() = 0; // programming_mode_banner visible
    virtual QString databasePath() = 0;
    virtual QString &event_date_format() = 0;
    virtual QString &event_download_state() = 0;
    // Pops up menu_event_log below the "Event Log" button.
    virtual void popUpEventMenu() = 0;

    QPointer<rec_events> download; // loaded while a download runs
    QPointer<show_log> log;        // loaded by the first row, until it is closed
};

// The event-log window; touching it loads it, hidden.
show_log &eventLogWindow(EventLogHost &host);

// The "Event Log" button: refreshes event_date_format from the site file, then offers the
// popup, or says why not (no connection, programming mode).
void event_log_Click(EventLogHost &host);

// Items event1 .. event8 (index 1 .. 8): runs a download of that size, modally.
void event_Click(EventLogHost &host, int index);
// Entries and stop number of the popup's item `index` (1 .. 8).
int eventItemEntries(int index);
QString eventItemStopNumber(int index);

// The framed "ld" request for an entry number ("001" .. "512"), with CR LF.
QString eventRequest(const QString &entryNumber);

// An "LD" reply from the data-arrival handler: decoded into the download window's fields and
// described, unless the download has ended ("no data"). Without a download window it is dropped.
void receiveEventLogEntry(EventLogHost &host, const event_log_entry &entry);

class rec_events : public QDialog
{
    Q_OBJECT
public:
    // Loading sends the request for entry 1 when connected.
    explicit rec_events(EventLogHost &host);
    ~rec_events() override;

    EventLogHost &host() { return m_host; }
    bool isUnloaded() const { return m_unloaded; }

    QLabel *Label1 = nullptr; // "Receiving Event Log Data"
    QLabel *Label2 = nullptr; // "Please Wait... Receiving Event Log Data"
    ucProgressBar *Bar = nullptr;
    QPushButton *zbButtons_H1 = nullptr; // "Cancel"
    // Hidden entry fields.
    QLineEdit *Text1 = nullptr; // spare
    QLineEdit *Text2 = nullptr; // time
    QLineEdit *Text3 = nullptr; // date
    QLineEdit *Text4 = nullptr; // event code, then event text
    QLineEdit *Text5 = nullptr; // area
    QLineEdit *Text6 = nullptr; // extended data
    QLabel *Label3 = nullptr, *Label10 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr;
    QLabel *Label7 = nullptr;  // "add"
    QLabel *Label8 = nullptr;  // the entry being requested
    QLabel *Label9 = nullptr;  // the stop number
    QLabel *Label11 = nullptr; // progress at the watchdog's previous tick
    QTimer *Timer1 = nullptr;  // the watchdog

    // The number of the entry most recently added (what Bar shows).
    int barValue() const { return m_barValue; }
    void setBarMax(int max);

    void Label7_Click();
    void Timer1_Timer();
    void zbButtons_H1_Click();

    void reject() override; // the close box and Escape end the download as Cancel does

private:
    void setBarValue(int value);
    void unload();
    void sendRequest(const QString &entryNumber);

    EventLogHost &m_host;
    int m_barValue = 0;
    bool m_unloaded = false;
};

// Writes the download window's event text (Text4) and extended data (Text6) for the entry and
// hands it to the window's Label7_Click, which adds the row and asks for the next entry.
void DescribeEvent(rec_events &window, const QString &code, const QString &number);

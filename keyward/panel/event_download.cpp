/*
 * Runs the panel's event-log download. event_Click opens a modal rec_events whose constructor
 * sends the "ld" request for entry 001. Each decoded "LD" reply goes through receiveEventLogEntry
 * into hidden fields, then to DescribeEvent, whose call to Label7_Click adds a row to the shared
 * show_log window and requests the next entry. The download ends when the entry counter in Label8
 * reaches the stop number in Label9, or on Cancel; both set the host's event_download_state to "no
 * data" so late replies are dropped. Timer1 re-sends the current request when a three-second tick
 * finds no progress.
 */
#include "keyward/panel/event_download.h"

#include "keyward/controls/program_fonts.h"
#include "keyward/controls/theme_icon.h"

#include "keyward/base/log_file.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/uc_progress_bar.h"
#include "keyward/controls/window_parts.h"
#include "keyward/panel/event_log_window.h"
#include "keyward/protocol/event_descriptions.h"
#include "keyward/protocol/reply_parser.h"
#include "keyward/protocol/tavlin_checksum.h"
#include "keyward/protocol/xml.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/program_context.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
const QLatin1String kGetData("get data");
const QLatin1String kNoData("no data");

// Entry counts of popup items 1 to 8, indexed by item minus one.
constexpr int kEntries[] = {10, 50, 100, 200, 300, 400, 500, 512};

// Zero-padded to three characters: 7 gives "007".
QString threeDigits(int n)
{
    return QString::number(n).rightJustified(3, u'0');
}
} // namespace

// Deletes whichever windows are still loaded; a null QPointer deletes nothing.
EventLogHost::~EventLogHost()
{
    delete download.data();
    delete log.data();
}

show_log &eventLogWindow(EventLogHost &host)
{
    // Created on first use with the host window as parent, so the first added row loads it.
    if (host.log.isNull())
        host.log = new show_log(host.window());
    return *host.log;
}

int eventItemEntries(int index)
{
    // Any index outside 1 to 8 gives 0, which event_Click treats as no item.
    return index >= 1 && index <= 8 ? kEntries[index - 1] : 0;
}

QString eventItemStopNumber(int index)
{
    // One past the last entry, because Label8 is advanced after each row: item 1 (10 entries)
    // gives "011".
    return threeDigits(eventItemEntries(index) + 1);
}

QString eventRequest(const QString &entryNumber)
{
    // Entry "001" becomes "ld00100" before panelLine frames it.
    return panelLine(QStringLiteral("ld") + entryNumber + QStringLiteral("00"));
}

void event_Click(EventLogHost &host, int index)
{
    // Ignores an unknown item and a click while a download window is still loaded.
    if (eventItemEntries(index) == 0 || host.download)
        return;
    // Each download shows its own entries only: the rows a cancelled one left go.
    delete host.log.data();
    // Loading the window sends the first request; its bar and stop number are set after.
    auto *w = new rec_events(host);
    // Set before exec so replies that arrive during the modal loop reach this window.
    host.download = w;
    w->setBarMax(eventItemEntries(index));
    w->Label9->setText(eventItemStopNumber(index));
    // Blocks until unload calls done; unload has already cleared host.download, so the delete
    // below leaves no dangling pointer there.
    w->exec();
    delete w;
}

void receiveEventLogEntry(EventLogHost &host, const event_log_entry &entry)
{
    // Replies after a download has ended or been cancelled are dropped here.
    if (host.event_download_state() == kNoData)
        return;
    // Before the first download of a run there is no window to take the entry.
    rec_events *w = host.download;
    // isUnloaded covers a window that has ended but not yet been deleted.
    if (!w || w->isUnloaded())
        return;
    w->Text2->setText(entry.time);
    // Without a date, Text3 stays empty, because Label7_Click cleared the fields after the
    // previous row.
    if (entry.date)
        w->Text3->setText(*entry.date);
    w->Text5->setText(entry.area);
    w->Text4->setText(entry.code);
    // Replaces the code in Text4 with its description, then adds the row and advances the
    // download.
    DescribeEvent(*w, entry.code, entry.number);
}

rec_events::rec_events(EventLogHost &host)
    : QDialog(host.window())
    , m_host(host)
{
    setObjectName(QStringLiteral("rec_events"));
    setWindowTitle(QStringLiteral("Tavlin Event Log..."));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(twips(4995), twips(3090));
    centreOnScreen(*this);

    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    Label1 = label("Label1", QStringLiteral("Receiving Event Log Data"));
    // White on the navy of the main window's band: the window has no artwork behind the title.
    Label1->setStyleSheet(QStringLiteral("color: white; background-color: #1f3a5f;"));
    Label1->setFont(designFont(QStringLiteral("Arial Black"), 9.75));
    Label1->setGeometry(twipsRect(120, 240, 4755, 495));
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = label("Label2", QStringLiteral("Please Wait... Receiving Event Log Data"));
    Label2->setGeometry(twipsRect(120, 1200, 4755, 375));
    Label2->setAlignment(Qt::AlignCenter);

    Bar = new ucProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setGeometry(twipsRect(600, 2040, 3735, 255));
    Bar->setScrolling(9);
    Bar->setShowText(true);
    Bar->setColor(0x0000C000u);
    Bar->setColor2(0x0000C000u);

    zbButtons_H1 = new QPushButton(QStringLiteral("Cancel"), this);
    zbButtons_H1->setObjectName(QStringLiteral("zbButtons_H1"));
    zbButtons_H1->setGeometry(twipsRect(1920, 2520, 1095, 375));
    connect(zbButtons_H1, &QPushButton::clicked, this, &rec_events::zbButtons_H1_Click);

    const auto field = [this](const char *name) {
        auto *t = new QLineEdit(this);
        t->setObjectName(QLatin1String(name));
        t->hide();
        return t;
    };
    Text1 = field("Text1");
    Text2 = field("Text2");
    Text3 = field("Text3");
    Text4 = field("Text4");
    Text5 = field("Text5");
    Text6 = field("Text6");
    const auto hidden = [&](const char *name, const QString &text) {
        QLabel *l = label(name, text);
        l->hide();
        return l;
    };
    Label3 = hidden("Label3", QStringLiteral("Date:"));
    Label10 = hidden("Label10", QStringLiteral("Time:"));
    Label4 = hidden("Label4", QStringLiteral("Event:"));
    Label5 = hidden("Label5", QStringLiteral("Area:"));
    Label6 = hidden("Label6", QStringLiteral("Extended Data:"));
    // Label8 starts at "1", the first entry; Label9 stays "0" until event_Click sets the stop
    // number; Label11 is the watchdog's last seen progress.
    Label7 = hidden("Label7", QStringLiteral("add"));
    Label8 = hidden("Label8", QStringLiteral("1"));
    Label9 = hidden("Label9", QStringLiteral("0"));
    Label11 = hidden("Label11", QStringLiteral("0"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &rec_events::Timer1_Timer);
    // Started before the first request, so a lost first reply is also retried.
    Timer1->start();

    // Load.
    if (m_host.panelConnected()) {
        // Set before sending so the reply is not dropped as "no data".
        m_host.event_download_state() = kGetData;
        m_host.sendToPanel(eventRequest(QStringLiteral("001")));
    }
}

rec_events::~rec_events() = default;

void rec_events::setBarMax(int max)
{
    Bar->setMax(max);
}

// The bar keeps its value as a rounded percentage, which loses entries above 100; the
// watchdog needs the exact count, so it is kept beside the bar.
void rec_events::setBarValue(int value)
{
    m_barValue = value;
    Bar->setValue(value);
}

void rec_events::sendRequest(const QString &entryNumber)
{
    // Offline, nothing is sent; progress then never moves, so each watchdog tick tries again.
    if (!m_host.panelConnected())
        return;
    // A download loaded while offline, or after an earlier one ended, takes the answers to
    // what it sends.
    m_host.event_download_state() = kGetData;
    m_host.sendToPanel(eventRequest(entryNumber));
}

void rec_events::unload()
{
    // Runs once, whether reached from completion, Cancel or the close box.
    if (m_unloaded)
        return;
    m_unloaded = true;
    Timer1->stop();
    // Only clears the host's pointer if it still names this window.
    if (m_host.download == this)
        m_host.download = nullptr;
    hide();
    // Ends the exec in event_Click, which then deletes the window.
    QDialog::done(QDialog::Rejected);
}

void rec_events::Label7_Click()
{
    if (m_unloaded)
        return;
    // Uses Label8 before it is advanced, so the bar shows the number of the entry being added.
    setBarValue(Label8->text().toInt());

    show_log &log = eventLogWindow(m_host);
    log.addRow(Text3->text() + QStringLiteral(" - ") + Text2->text(),
               log.Combo1->currentText().toInt(), Text5->text(), Text4->text(), Text6->text());

    // Cleared so the next entry inherits nothing, including a missing date.
    for (QLineEdit *t : {Text1, Text2, Text3, Text4, Text5, Text6})
        t->clear();

    // Advances the counter with padding: "009" becomes "010".
    Label8->setText(threeDigits(Label8->text().toInt() + 1));

    // With stop "011", the tenth row turns Label8 into "011" and the download ends without asking
    // for entry 11.
    if (Label8->text() == Label9->text()) {
        EventLogHost &host = m_host; // this window is unloaded next
        unload();
        host.event_download_state() = kNoData;
        QPointer<show_log> shown = &log;
        // Shows the log modally once the download has finished.
        shown->exec();
        // Closing unloads it, and its rows with it.
        delete shown.data();
        return;
    }
    sendRequest(Label8->text());
}

void rec_events::Timer1_Timer()
{
    // If progress equals its value at the previous tick, no entry arrived in three seconds: at 42
    // both times, the request for "043" goes again.
    if (Label11->text().toInt() == m_barValue) {
        sendRequest(threeDigits(Label8->text().toInt()));
        WriteLog(m_host.context().programFolder(),
                 QStringLiteral("Event List Stopped - ") + QString::number(m_barValue));
    }
    // Records progress for the next tick's comparison.
    Label11->setText(QString::number(m_barValue));
}

void rec_events::zbButtons_H1_Click()
{
    EventLogHost &host = m_host;
    unload();
    // Set after unload so any reply still arriving is dropped by receiveEventLogEntry.
    host.event_download_state() = kNoData;
}

void rec_events::reject()
{
    zbButtons_H1_Click();
}

void DescribeEvent(rec_events &window, const QString &code, const QString &number)
{
    // Kept parsed between entries while the file stays as it is.
    static KeptXmlFile eventTexts;
    EventLogHost &host = window.host();
    // The path is resolved on each call; the static cache holds the parsed contents.
    const QString eventsFile = host.context().path(QStringLiteral("databases/Events.xml"));
    const EventDescription d = describeEvent(
        code, number,
        [&](const QString &c) {
            // Looks up the text for "Event_<code>" in the file's EVENT section.
            return eventTexts.value(eventsFile, QStringLiteral("EVENT"),
                                    QStringLiteral("Event_") + c);
        },
        [&](const QString &n) {
            // Resolves the user named by the entry's number from the site database.
            return site::LookupUserName(host.databasePath(), host.context().databasePassword(), n);
        });
    window.Text4->setText(d.text);
    window.Text6->setText(d.extendedData);
    // Adding the row here is what requests the next entry or ends the download.
    window.Label7_Click();
}

#pragma once
// Main: Keyward's working window after a login, owner of the panel connection and of the state
// through which the other windows cooperate.
#include "keyward/protocol/user_code_commands.h"
#include "platform/dao/dao.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AppMessenger;
class EventLogHost;
class PanelConnection;
class ProgramContext;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTimer;
class QLineEdit;
class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QComboBox;
class Pelk_Button;
class Form4Instance;
struct PanelReply;
class ReplyAssembler;
class ShowCodeWatch;
namespace people {
struct Refusal;
}
// The frames of a save (keyward/panel/user_code_windows.h).
enum class SaveFrame : int;

// Sets a timer's interval: 0 stops it, any other value (re)starts it.
void setTimerInterval(QTimer *timer, int ms);

// The header shows the window's contract first: what the other windows and the tests use (the
// names the window design gives, its shared state, controls, timers, menus and handlers), then the
// window's own bookkeeping, private. Each section names the file that defines it.
class Main : public QMainWindow
{
    Q_OBJECT
public:
    explicit Main(ProgramContext &ctx);
    ~Main() override;

    // ---- The window, its connection and its site file (main_window.cpp, site_change.cpp) ----
    // The window's load; the login window runs it once, inside the first successful login.
    void load();
    void Connect_to_tavlin();

    // Whether two paths name the same site file, and whether `path` is the one the window
    // works on.
    static bool sameSiteFile(const QString &a, const QString &b);
    bool isSiteFile(const QString &path) const { return sameSiteFile(database_path, path); }
    // A login into another site file: the window works on that file and its panel wholly, with
    // an empty record panel and no selection.
    void openSiteFile(const QString &path);
    // A login into the file the window works on: should another file have been moved in its
    // place since it was opened (a restored copy, a sync tool), that file is opened and listed,
    // and nothing read from the file that went is kept.
    void followSiteFile();
    // Before a save or a delete sends anything: the same, and false (after saying why) when the
    // change must not go on: the file's people cannot be read, or the person being changed was
    // read from a file that is no longer there.
    bool siteFileReady();

    // How the program ends "at once" (Exit, closing, Check for Updates); tests replace it.
    std::function<void()> endProgram;

    ProgramContext &ctx;

    // ---- Shared state (read and written by the other windows) ----
    QString database_path;
    QString login_type;
    QString master_code;
    QString panel_address = QStringLiteral("Label43");
    QString panel_port = QStringLiteral("Label44");
    QString pending_user_number;
    QString last_user_frame = QStringLiteral("Label23");
    QString prox_reply;
    QString qd_command;
    QString event_date_format;
    QString event_download_state;
    bool adding = false;
    bool editing = false;

    // Shown in the bottom band.
    QLabel *Label3 = nullptr;                  // status_line
    QLabel *Label13 = nullptr;                 // programming_mode_banner
    QLabel *Label42 = nullptr;                 // reconnect_countdown
    QLabel *Label4 = nullptr;                  // "Online" / "Offline"
    QLabel *status_line = nullptr;             // the same label as Label3
    QLabel *programming_mode_banner = nullptr; // the same label as Label13
    QLabel *reconnect_countdown = nullptr;     // the same label as Label42
    QLabel *Label31 = nullptr;                 // user count, hidden
    QLabel *Label21 = nullptr;                 // "save" trigger, outside the visible area

    // Database handles of the window (the first workspace is the engine's own).
    dao::Database db;
    dao::Recordset rs;
    qint32 count = 0;
    qint32 i = 0;

    AppMessenger *objApp = nullptr;
    PanelConnection *Winsock1 = nullptr;

    // The client area (10395 x 8010 twips) and, inside it, the frame of the user list and
    // record panel.
    QWidget *client = nullptr;
    QFrame *peopleFrame = nullptr;

    // Timers.
    QTimer *check_connection = nullptr;
    QTimer *connection_check_time = nullptr;
    QTimer *user_codes = nullptr;
    QTimer *qd_command_timer = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *check_master_code = nullptr;
    QTimer *footer_clear_timer = nullptr;
    QTimer *Timer4 = nullptr;

    // Menus.
    QMenu *file = nullptr;
    QAction *logout = nullptr;
    QAction *exit = nullptr;
    QMenu *view = nullptr;
    QMenu *toolbars = nullptr;
    QAction *user_options_toolbar = nullptr;
    QAction *search_toolbar = nullptr;
    QMenu *options = nullptr;
    QMenu *connection = nullptr;
    QAction *connect_ = nullptr;    // "connect" (objectName), renamed only for the C++ member
    QAction *disconnect_ = nullptr; // "disconnect" (objectName)
    QMenu *mnu_settings = nullptr;
    QAction *change_login = nullptr;
    QAction *user_logins = nullptr;
    QAction *settings1 = nullptr;
    QAction *synchronize_users = nullptr;
    QMenu *users = nullptr;
    QAction *add_user = nullptr;
    QAction *edit_user = nullptr;
    QAction *del_user = nullptr;
    QAction *random_user = nullptr;
    QMenu *help = nullptr;
    QAction *program_help = nullptr;
    QAction *updates = nullptr;
    QAction *feedback = nullptr;
    QAction *About = nullptr;
    QMenu *menu_event_log = nullptr;
    QAction *eventItems[8] = {}; // event1 .. event8

    // Handlers of the window, its connection and its menus (main_window.cpp).
    void check_connection_Timer();
    void connection_check_time_Timer();
    void check_master_code_Timer();
    void footer_clear_timer_Timer();
    void exit_Click();
    void logout_Click();
    void updates_Click();
    void About_Click();
    void program_help_Click();
    void random_user_Click();
    void connect_Click();
    void disconnect_Click();
    void Command2_Click();
    void Winsock1_Connect();
    void Winsock1_Close();

    // ---- Reply parser: every data arrival's text goes here (reply_dispatch.cpp) ----
    void Winsock1_DataArrival();
    void parseReplies(const QString &received);

    // ---- Event-log road: the popup's items, index 1 .. 8 (event_log_host.cpp) ----
    void event_Click(int index);

    // ---- Account-type rules and the settings windows (account_rules.cpp) ----
    void user_codes_Timer();
    void Timer1_Timer();
    void user_logins_Click();
    void settings1_Click();
    void change_login_Click();

    // ---- User list and search (user_list.cpp) ----
    QLineEdit *txtSearch = nullptr;
    QCheckBox *Check1 = nullptr; // "Show All"
    QLabel *Label35 = nullptr;
    QListWidget *lstdata = nullptr;
    void List();
    void FillUserNumbers();
    void Check1_Click();
    void txtSearch_Change();
    // The random-code window Form4, which the listing marks (loaded hidden at the first mark);
    // the menu's "Create Random User..." reaches the same one.
    Form4Instance *form4 = nullptr;

    // ---- Record panel (record_panel.cpp) ----
    QFrame *content = nullptr;
    QLineEdit *txtFirstName = nullptr;
    QLineEdit *txtLastName = nullptr;
    QLineEdit *txtMiddleName = nullptr;
    QLineEdit *txtPhone = nullptr;
    QLineEdit *txtfax = nullptr;
    QLineEdit *txtemail = nullptr;
    QPlainTextEdit *txtNotes = nullptr;
    QComboBox *user_numbers = nullptr;
    QLineEdit *user_code = nullptr;
    QCheckBox *area1_tick = nullptr, *area2_tick = nullptr, *area3_tick = nullptr,
              *area4_tick = nullptr, *area5_tick = nullptr, *area6_tick = nullptr,
              *area7_tick = nullptr, *area8_tick = nullptr;
    QCheckBox *areaTicks[8] = {};
    Pelk_Button *add_button = nullptr; // "New User"
    Pelk_Button *cmdEdit = nullptr;    // "Edit User"
    Pelk_Button *delete_ = nullptr;    // "Delete User" (objectName "delete")
    Pelk_Button *cancel = nullptr;
    Pelk_Button *cmdsave = nullptr; // "Save"
    void add_button_Click();
    void cmdEdit_Click();
    void lstdata_Click();
    void cancel_Click();
    void user_code_Change();
    void qd_command_timer_Timer();
    void objApp_NewMessage(const QString &FromApplication, const QString &MessageText);
    // The ID of the row the last selection read; invalid when nothing is selected.
    QVariant selectionId() const { return selectedRowId; }

    // ---- Saving and deleting (user_records.cpp) ----
    void cmdsave_Click();
    void delete_Click();
    void Label21_Click();
    void Add();
    void edit();
    void delete_user();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // ---- Building the window (main_window.cpp, record_panel.cpp) ----
    void buildMenus();
    void buildBand();
    void buildTimers();
    // Builds the user list and record panel inside peopleFrame's area of `client`.
    void buildPeopleArea();
    void writeLog(const QString &text);
    // Read by check_master_code: whether the record panel's "Cancel" is enabled.
    bool cancelEnabled() const;

    // Connect_to_tavlin's own handles for the settings tables, replaced at each call
    // (main_window.cpp).
    dao::Database connection_db;
    dao::Recordset connection_rs;

    // What arrived, gathered into whole replies and handled a bounded slice at a time, so the
    // window's timers and input keep their turns under any flood of replies (reply_dispatch.cpp).
    std::unique_ptr<ReplyAssembler> receivedReplies;
    QTimer *replySlice = nullptr;  // the next slice, once the event loop has had its turn
    QTimer *unendedWait = nullptr; // a text without CR LF is taken as it stands after this
    void handleReplySlice();
    void unendedWaitOver();
    void handleReply(const QString &text);
    // Before the link is opened anew: what the old one brought is handled now, a text without
    // CR LF as it stands, so its answers meet the commands they answer and nothing of it is
    // read as the start of the new link's first reply.
    void handleWhatTheLinkBrought();
    // Every connection to the panel starts here: no answer owed on the old link can come over
    // the new one, so those owed answers are forgotten.
    void openPanelLink(const QString &address, const QString &port);
    // The panel's programming mode as its last "RP" reply told it: -1 before any.
    int panelProgramming = -1;

    // What the account-rule tick read last, and the type and value it applied last: it alone
    // sets those items and the code's look, so unchanged rules leave them be (account_rules.cpp).
    std::shared_ptr<ShowCodeWatch> showCodeWatch;
    std::optional<std::pair<QString, std::optional<QString>>> appliedRules;

    // ---- The site file's people (site_file.cpp) ----
    // Opens database_path as `db` and its people as `rs`, with neither handle left on the file
    // before; says so and leaves `rs` Nothing when the people cannot be read.
    bool openPeople();
    // The selection and the record panel's work are let go, as after Cancel.
    void dropSelection();
    // Whether the record panel holds a new person's form being filled (New User, not yet
    // stored): `adding` alone stays true after the person was stored.
    bool newUserForm() const;

    // ---- The user list's sets (user_list.cpp) ----
    // Load step 7: tick "Show All".
    void tickShowAll();
    // The user sets that listings open: every row, the rows with a last name, or those whose
    // last name begins with a text. They read only the fields the list shows.
    enum class UserSet { Everyone, WithLastName, LastNameBeginning };
    dao::Recordset openUsers(UserSet which, const QString &lastNameBeginning = {}) const;
    void showVersionBox();

    // ---- The selection (record_panel.cpp) ----
    // The row the last selection read (its ID), which Edit, Save and Delete work on whatever
    // listings and searches came since.
    QVariant selectedRowId;
    // The site file that row was read from, by its identity (a file moved in its place is
    // another file): in any other file the selection acts on nothing.
    dao::Database selectedRowFile;
    dao::Recordset selectedRow() const;
    // The ticks `qd_command` was built from.
    std::optional<std::array<bool, 8>> qd_command_ticks;

    // ---- A save or a delete, and the panel's answers (user_records.cpp) ----
    // The panel's programming-mode and "CU" replies, one decoded reply at a time.
    void peopleReply(const PanelReply &reply);
    // The save or delete under way, from just before its first frame to its end: the site file
    // changes only once the panel has taken the frame that carries the code (none, to delete).
    struct SaveRun;
    std::shared_ptr<SaveRun> saveRun;
    // The "cu" commands sent on this link whose answer may still come, oldest first, each with
    // its user number, the frame it is and the run it belongs to (people::answeredCommand says
    // which one an answer answers). They are kept past the end of their run, so a late answer is
    // told for what it is, until the link is opened anew: a new Save or Delete does that first
    // while any is owed, so no answer of an ended try is ever taken for the new one's.
    struct SentCommand
    {
        QString userNumber;
        SaveFrame frame;
        std::shared_ptr<SaveRun> run;
        // Taken by an answer that names no number, which may have been another's.
        bool answeredWithoutNumber = false;
    };
    QList<SentCommand> unansweredCommands;
    // Set when the site file refused the store that the last answer asked for.
    bool unansweredNotStored = false;
    bool saveInProgress = false;
    // Every "cu" command goes out through here.
    void sendCodeCommand(const QString &userNumber, const QString &line,
                         SaveFrame frame = SaveFrame(0));
    // Answers that can no longer come: those owed on a link that has gone.
    void forgetOwedAnswers();
    // Before a save's or a delete's first frame: while answers are owed to earlier commands,
    // the link is opened anew (true); the first frame waits for it to connect.
    bool openLinkAnewIfOwed();
    // An acceptance that came after its try had ended as refused or unanswered: told and
    // logged for what it is, never as "was changed".
    void lateAcceptance(const SentCommand &answered, const QString &result);
    // Form3's and delete_users' steps, through the host below.
    std::optional<cu::PanelCode> codeToSend() const;
    bool beginSave(const cu::PanelCode &code);
    bool beginDelete(const QString &userNumber);
    bool saveWaiting() const;
    void saveUnanswered(bool linkLost);
    // A row removed by another program since it was selected: said, nothing sent, the panel
    // back to browsing. A row that cannot be read (the site file locked by another program) is
    // said as well, and the form kept. False while the row can be read.
    bool selectedRowGone(bool deleting);
    // Just before the first frame: false, said and logged, when the site file would not take
    // the store now (another program holds it, or it cannot be written). Nothing is sent then,
    // and the form and the person stay for another try.
    bool siteFileWritable(bool deleting);
    // The code texts sent to the plug-in and not yet answered, oldest first, with the time they
    // went; the plug-in's last answer is its answer to `prox_reply_code` (empty when unknown).
    QList<QPair<QString, qint64>> proxAsked;
    QString prox_reply_code;
    // A save mark that a crash left behind: read and removed at the load, then said and logged
    // over the main window once it shows.
    void reportInterruptedSave();
    void showInterruptedSave(const QString &title, const QString &text);
    // The site file refused what the panel now holds: told, logged, the form kept for a retry.
    void storeFailed(const QString &userNumber, const QString &why, bool deleting);
    // The run's end, and an answer to one of its frames: a refusal ends it with nothing
    // changed, the answer to the frame that carries the code has the row stored or deleted.
    void endSave();
    void saveFrameAnswered(SaveFrame frame, const QString &result,
                           const std::optional<people::Refusal> &refusal);
    // The main window as Form3 and delete_users see it.
    class UserCodeHostOfMain;

    // ---- The event-log road (event_log_host.cpp) ----
    // Its host, made with the "Event Log" button or on first use.
    class EventLogHostOfMain;
    EventLogHostOfMain *eventLog = nullptr;
    // Places the "Event Log" button (`event_log`) on the window and connects it.
    void installEventLog();
    // An "LD" reply of the data-arrival handler goes to the download.
    void eventLogReply(const PanelReply &reply);
    // Unloads the event-log window with its rows: they are another site file's events.
    void unloadEventLog();
    friend EventLogHost &eventLogHost(Main &main);
};

// The main window's host of the event-log road (event_log_host.cpp).
EventLogHost &eventLogHost(Main &main);

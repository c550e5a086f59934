// The main window's frame: construction, the menus, the bottom band and the timers, the load
// after a login, the panel connection and its watch, and the menu handlers. Its other parts
// live beside it: the record panel, the user list, saving and deleting, the reply dispatch,
// the account-type rules, the event-log host and the site file it works on.
#include "keyward/main_window/main_window.h"

#include "keyward/base/app_messenger.h"
#include "keyward/base/executable_name.h"
#include "keyward/base/log_file.h"
#include "keyward/base/prox_plugin.h"
#include "keyward/base/step.h"
#include "keyward/controls/theme_icon.h"
#include "keyward/controls/twips.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/panel/event_download.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/panel/random_code_windows.h"
#include "keyward/protocol/reply_parser.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/about_help.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/program_context.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>

namespace {

// Module random_number: a whole number from `lower` to `upper` inclusive, as text.
QString RandomNumber(int lower, int upper)
{
    // The generator is seeded from the milliseconds since midnight, so two calls in the same
    // millisecond give the same number. bounded excludes its upper end, hence the +1: (1000, 9999)
    // yields 1000 to 9999.
    QRandomGenerator generator(quint32(QTime::currentTime().msecsSinceStartOfDay()));
    return QString::number(generator.bounded(lower, upper + 1));
}

// Band labels sit at the top of the band, 255 twips high, the band's whole height, in white plain
// text.
QLabel *bandLabel(QWidget *parent, const char *name, const QString &text, int left, int width)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(twips(left), 0, twips(width), twips(255));
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

} // namespace

// A zero or negative interval stops the timer. The watches use this to switch themselves off with
// 0.
void setTimerInterval(QTimer *timer, int ms)
{
    if (ms <= 0)
        timer->stop();
    else
        timer->start(ms);
}

// endProgram is a stored callable that by default leaves the event loop with code 0. Exit and the
// updater path call it.
Main::Main(ProgramContext &context)
    : endProgram([] { QCoreApplication::exit(0); })
    , ctx(context)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Main - Keyward"));
    setWindowIcon(programIcon());

    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The client is 10395 x 8010 twips: the people frame takes the top 7755 twips and the band the
    // remaining 255.
    client->setFixedSize(twips(10395), twips(8010));
    setCentralWidget(client);

    peopleFrame = new QFrame(client);
    peopleFrame->setObjectName(QStringLiteral("peopleFrame"));
    peopleFrame->setGeometry(0, 0, twips(10395), twips(7755));

    buildBand();

    // Below the visible client area: not seen by the user.
    Label21 = new QLabel(QStringLiteral("save"), client);
    Label21->setObjectName(QStringLiteral("Label21"));
    // At y 9960 twips the label lies below the 8010-twip client height.
    Label21->setGeometry(twipsRect(120, 9960, 1200, 255));
    Label31 = new QLabel(client);
    Label31->setObjectName(QStringLiteral("Label31"));
    Label31->hide();
    auto *Command1 = new QPushButton(QStringLiteral("Command1"), client);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->hide();
    // rightJustified pads the number to four digits; a number from 1000 to 9999 already has four.
    connect(Command1, &QPushButton::clicked, this, [this] {
        QMessageBox::information(this, QCoreApplication::applicationName(),
                                 RandomNumber(1000, 9999).rightJustified(4, QLatin1Char('0')));
    });
    auto *Command2 = new QPushButton(QStringLiteral("Command2"), client);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipsRect(1440, 9960, 1215, 375));
    connect(Command2, &QPushButton::clicked, this, &Main::Command2_Click);

    // The connection's signals feed the log (connected, closed) and the reply handler
    // (dataArrival).
    Winsock1 = new PanelConnection(this);
    Winsock1->setObjectName(QStringLiteral("Winsock1"));
    connect(Winsock1, &PanelConnection::connected, this, &Main::Winsock1_Connect);
    connect(Winsock1, &PanelConnection::closed, this, &Main::Winsock1_Close);
    connect(Winsock1, &PanelConnection::dataArrival, this, &Main::Winsock1_DataArrival);
    // replySlice has a 0 ms single shot, so handleReplySlice runs on a later pass of the event
    // loop. unendedWait fires once, 500 ms after it is started.
    receivedReplies = std::make_unique<ReplyAssembler>();
    replySlice = new QTimer(this);
    replySlice->setSingleShot(true);
    replySlice->setInterval(0);
    connect(replySlice, &QTimer::timeout, this, &Main::handleReplySlice);
    unendedWait = new QTimer(this);
    unendedWait->setSingleShot(true);
    unendedWait->setInterval(500);
    connect(unendedWait, &QTimer::timeout, this, &Main::unendedWaitOver);

    buildMenus();
    buildTimers();
    buildPeopleArea();
    installEventLog();
    // The window is fixed to the client's size plus the menu bar's height.
    setFixedSize(client->width(), client->height() + menuBar()->sizeHint().height());
}

Main::~Main()
{
    // The connection's end closes the socket after the labels are gone.
    if (auto *socket = Winsock1->findChild<QTcpSocket *>())
        QObject::disconnect(socket, nullptr, this, nullptr);
    // ctx.main is cleared only while it still points here, so an entry for another main window is
    // left alone.
    if (ctx.main == this)
        ctx.main = nullptr;
}

void Main::buildBand()
{
    auto *band = new QFrame(client);
    band->setObjectName(QStringLiteral("band"));
    band->setGeometry(0, twips(7755), twips(10395), twips(8010 - 7755));
    band->setAutoFillBackground(true);
    band->setStyleSheet(QStringLiteral("#band { background-color: #1f3a5f; }"));

    // status_line and Label3 name the same label. Likewise programming_mode_banner names Label13,
    // and reconnect_countdown names Label42, which starts at "10".
    status_line = Label3 = bandLabel(band, "Label3", QString(), 120, 5400);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    programming_mode_banner = Label13 =
        bandLabel(band, "Label13", QStringLiteral("Programming Mode"), 5640, 2400);
    Label13->hide();
    reconnect_countdown = Label42 = bandLabel(band, "Label42", QStringLiteral("10"), 8400, 600);
    Label4 = bandLabel(band, "Label4", QStringLiteral("Offline"), 9120, 1200);
}

void Main::buildMenus()
{
    auto *bar = menuBar();
    // The menus' office look: flat, Tahoma 8.25 pt.
    bar->setStyleSheet(QStringLiteral(
        "QMenuBar, QMenu { font-family: Tahoma; font-size: 8.25pt; }"
        "QMenu { background: #fcfcf9; border: 1px solid #8a867a; }"
        "QMenu::item:selected, QMenuBar::item:selected { background: #c1d2ee; color: black; }"
        "QMenu::item:disabled { color: #a0a0a0; }"));

    // The name goes on both the menu and its action, so a lookup by objectName finds either one.
    auto menu = [](QWidget *parent, const char *name, const QString &title) {
        auto *m = new QMenu(title, parent);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // Each action is given the main window as its QObject parent, so the window owns it.
    auto item = [this](QMenu *m, const char *name, const QString &text) {
        QAction *a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setParent(this);
        return a;
    };

    file = menu(this, "file", QStringLiteral("File"));
    bar->addMenu(file);
    logout = item(file, "logout", QStringLiteral("Logout"));
    file->addSeparator();
    exit = item(file, "exit", QStringLiteral("Exit"));
    connect(logout, &QAction::triggered, this, &Main::logout_Click);
    connect(exit, &QAction::triggered, this, &Main::exit_Click);

    view = menu(this, "view", QStringLiteral("View"));
    bar->addMenu(view);
    // The View menu is hidden; its toolbar items exist but are disabled.
    view->menuAction()->setVisible(false);
    toolbars = menu(view, "toolbars", QStringLiteral("Toolbars"));
    view->addMenu(toolbars);
    user_options_toolbar =
        item(toolbars, "user_options_toolbar", QStringLiteral("User Options Toolbar"));
    search_toolbar = item(toolbars, "search_toolbar", QStringLiteral("Search Toolbar"));
    user_options_toolbar->setEnabled(false);
    search_toolbar->setEnabled(false);

    options = menu(this, "options", QStringLiteral("Options"));
    bar->addMenu(options);
    connection = menu(options, "connection", QStringLiteral("Connection"));
    options->addMenu(connection);
    connect_ = item(connection, "connect", QStringLiteral("Connect"));
    disconnect_ = item(connection, "disconnect", QStringLiteral("Disconnect"));
    connect(connect_, &QAction::triggered, this, &Main::connect_Click);
    connect(disconnect_, &QAction::triggered, this, &Main::disconnect_Click);
    mnu_settings = menu(options, "mnu_settings", QStringLiteral("Settings"));
    options->addMenu(mnu_settings);
    change_login = item(mnu_settings, "change_login", QStringLiteral("Change Password"));
    user_logins = item(mnu_settings, "user_logins", QStringLiteral("Manage Users"));
    settings1 = item(mnu_settings, "settings1", QStringLiteral("Settings"));
    connect(change_login, &QAction::triggered, this, &Main::change_login_Click);
    connect(user_logins, &QAction::triggered, this, &Main::user_logins_Click);
    connect(settings1, &QAction::triggered, this, &Main::settings1_Click);
    options->addSeparator()->setVisible(false);
    synchronize_users = item(options, "synchronize_users", QStringLiteral("Synchronize Users"));
    synchronize_users->setShortcut(QKeySequence(Qt::Key_F6));
    synchronize_users->setVisible(false);
    users = menu(options, "users", QStringLiteral("Users"));
    options->addMenu(users);
    users->menuAction()->setVisible(false);
    add_user = item(users, "add_user", QStringLiteral("New User"));
    edit_user = item(users, "edit_user", QStringLiteral("Edit User"));
    del_user = item(users, "del_user", QStringLiteral("Delete User"));
    users->addSeparator();
    random_user = item(users, "random_user", QStringLiteral("Create Random User..."));
    connect(add_user, &QAction::triggered, this, &Main::add_button_Click);
    connect(edit_user, &QAction::triggered, this, &Main::cmdEdit_Click);
    connect(random_user, &QAction::triggered, this, &Main::random_user_Click);

    help = menu(this, "help", QStringLiteral("Help"));
    bar->addMenu(help);
    program_help = item(help, "program_help", QStringLiteral("Program Help"));
    program_help->setShortcut(QKeySequence(Qt::Key_F1));
    program_help->setVisible(false);
    program_help->setEnabled(false);
    updates = item(help, "updates", QStringLiteral("Check for Updates"));
    updates->setVisible(false);
    help->addSeparator()->setVisible(false);
    feedback = item(help, "feedback", QStringLiteral("Product Feedback"));
    feedback->setVisible(false);
    feedback->setEnabled(false);
    help->addSeparator()->setVisible(false);
    About = item(help, "About", QStringLiteral("About"));
    connect(program_help, &QAction::triggered, this, &Main::program_help_Click);
    connect(updates, &QAction::triggered, this, &Main::updates_Click);
    connect(About, &QAction::triggered, this, &Main::About_Click);

    // The popup of the "Event Log" button.
    menu_event_log = menu(this, "menu_event_log", QStringLiteral("EventLog"));
    bar->addMenu(menu_event_log);
    menu_event_log->menuAction()->setVisible(false);
    static const char *const names[8] = {"event1", "event2", "event3", "event4",
                                         "event5", "event6", "event7", "event8"};
    static const int sizes[7] = {10, 50, 100, 200, 300, 400, 500};
    // Items one to seven read "Events 1 - 10" through "Events 1 - 500", and the eighth reads "All
    // Events". Each passes its 1-based index, so "Events 1 - 100" calls event_Click(3).
    for (int k = 0; k < 8; ++k) {
        const QString text =
            k < 7 ? QStringLiteral("Events 1 - %1").arg(sizes[k]) : QStringLiteral("All Events");
        eventItems[k] = item(menu_event_log, names[k], text);
        connect(eventItems[k], &QAction::triggered, this, [this, k] { event_Click(k + 1); });
    }
}

void Main::buildTimers()
{
    // The timers are made stopped and without an interval; load sets their intervals.
    auto timer = [this](const char *name, void (Main::*tick)()) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        connect(t, &QTimer::timeout, this, tick);
        return t;
    };
    check_connection = timer("check_connection", &Main::check_connection_Timer);
    connection_check_time = timer("connection_check_time", &Main::connection_check_time_Timer);
    user_codes = timer("user_codes", &Main::user_codes_Timer);
    qd_command_timer = timer("qd_command_timer", &Main::qd_command_timer_Timer);
    Timer1 = timer("Timer1", &Main::Timer1_Timer);
    check_master_code = timer("check_master_code", &Main::check_master_code_Timer);
    footer_clear_timer = timer("footer_clear_timer", &Main::footer_clear_timer_Timer);
    Timer4 = new QTimer(this); // nothing arms it
    Timer4->setObjectName(QStringLiteral("Timer4"));
}

void Main::writeLog(const QString &text)
{
    WriteLog(ctx.programFolder(), text);
}

// load runs after a login. It works in order: the site file's path, user numbers, people, the
// messenger, the panel link, and then the timers.
void Main::load()
{
    // Without a login window the version and build lines are logged empty, and database_path stays
    // as it was.
    const QString version = ctx.login ? ctx.login->KW_version->text() : QString();
    const QString build = ctx.login ? ctx.login->KW_Build->text() : QString();
    // A line of 77 dashes marks the start of a run in the log.
    writeLog(QString(77, QLatin1Char('-')));
    writeLog(QStringLiteral("Software Loaded"));
    writeLog(QStringLiteral("Software Version: ") + version);
    writeLog(QStringLiteral("Software Build: ") + build);

    if (ctx.login)
        database_path =
            site::siteFilePath(ctx.databasesFolder(), ctx.login->database->currentText());
    FillUserNumbers();

    // A site file whose people cannot be read still gives a working window: the load says so
    // and goes on.
    openPeople();

    // The messenger listens under "KW"; its messages go to objApp_NewMessage, and exit_Click sends
    // the exit through it.
    objApp = new AppMessenger(this, ctx.programFolder());
    connect(objApp, &AppMessenger::NewMessage, this, &Main::objApp_NewMessage);
    objApp->listen(QStringLiteral("KW"));

    Connect_to_tavlin();
    tickShowAll();

    // The link state follows each change of the socket's state the moment it happens, so the
    // status and the two menu items show at every moment what the 10 ms check would, and the
    // check keeps its interval without waking the program a hundred times a second.
    if (auto *socket = Winsock1->findChild<QTcpSocket *>()) {
        check_connection->setInterval(10);
        connect(socket, &QAbstractSocket::stateChanged, this, &Main::check_connection_Timer);
        check_connection_Timer();
    } else {
        setTimerInterval(check_connection, 10);
    }
    // Each second the reconnect countdown ticks, every 100 ms the show-code watch and command
    // timer run, and each second the menu items copy their buttons.
    setTimerInterval(connection_check_time, 1000);
    setTimerInterval(user_codes, 100);
    setTimerInterval(qd_command_timer, 100);
    setTimerInterval(Timer1, 1000);
    reportInterruptedSave();
}

// Only a failed open of the connection table stops the method early. The other steps' results are
// not checked, so a failing one leaves its variable as it was, for example an empty ip.
void Main::Connect_to_tavlin()
{
    step([&] { db = site::openSiteFile(database_path, ctx.databasePassword()); });
    dao::Recordset table;
    if (!step([&] { table = site::openConnection(db); }))
        return;
    connection_rs = table;
    int rows = 0;
    step([&] { rows = table.RecordCount(); });
    // An empty connection table opens no link and leaves master_code unchanged.
    if (rows == 0)
        return;
    QString ip, port;
    step([&] {
        // The cursor ends on the first row, whose ip1 and port1 are read.
        table.MoveLast();
        table.MoveFirst();
    });
    step([&] { ip = site::ip1(table).toString(); });
    step([&] { port = site::port1(table).toString(); });
    panel_address = ip;
    panel_port = port;
    writeLog(QStringLiteral("Tavlin IP Address: ") + ip);
    writeLog(QStringLiteral("Tavlin Port Number: ") + port);
    openPanelLink(ip, port);
    writeLog(QStringLiteral("Connecting to Tavlin[") + ip + QLatin1Char(':') + port +
             QLatin1Char(']'));

    // A second handle on the same file reads the master codes. connection_rs then points at that
    // table instead of the connection table.
    step([&] { connection_db = site::openSiteFile(database_path, ctx.databasePassword()); });
    step([&] { connection_rs = site::openMasterCodes(connection_db); });
    step([&] { master_code = site::master1(connection_rs).toString(); });
}

// Exactly one of Connect and Disconnect is enabled, matching Online or Offline.
void Main::check_connection_Timer()
{
    const bool up = Winsock1->isConnected();
    Label4->setText(up ? QStringLiteral("Online") : QStringLiteral("Offline"));
    connect_->setEnabled(!up);
    disconnect_->setEnabled(up);
}

// Each second offline, the countdown drops by one. The tick that reaches 0 reopens the link with
// the saved address and port and resets it to 10: "1" becomes "0", the link opens, and it reads
// "10" again. Coming online hides the countdown and resets it.
void Main::connection_check_time_Timer()
{
    if (Winsock1->isConnected()) {
        reconnect_countdown->hide();
        reconnect_countdown->setText(QStringLiteral("10"));
        return;
    }
    reconnect_countdown->show();
    reconnect_countdown->setText(QString::number(reconnect_countdown->text().toInt() - 1));
    if (reconnect_countdown->text() == QLatin1String("0")) {
        openPanelLink(panel_address, panel_port);
        reconnect_countdown->setText(QStringLiteral("10"));
    }
}

// While Cancel is enabled, the status warns whenever the master code is the factory code or empty.
// Once Cancel is disabled, the watch stops itself.
void Main::check_master_code_Timer()
{
    const QString warning =
        QStringLiteral("Master code is invaild. Please change it before saving.");
    if (cancelEnabled()) {
        if (master_code == people::FactoryMasterCode || master_code.isEmpty())
            status_line->setText(warning);
        else
            status_line->setText(QString());
        return;
    }
    // The panel's answer to the save may already stand there; only the watch's own warning
    // goes, so that answer stays until the footer timer clears it.
    if (status_line->text() == warning)
        status_line->setText(QString());
    setTimerInterval(check_master_code, 0);
}

// The timer stops itself, so the status is cleared once, one interval after it was started.
void Main::footer_clear_timer_Timer()
{
    status_line->setText(QString());
    setTimerInterval(footer_clear_timer, 0);
}

// The exit is sent through the messenger only when load has made one.
void Main::exit_Click()
{
    writeLog(QStringLiteral("Software Closed"));
    if (objApp)
        prox::sendExit(*objApp);
    endProgram();
}

// Closing the window counts as Exit. The application does not quit on its own when its last window
// closes.
void Main::closeEvent(QCloseEvent *event)
{
    event->accept();
    exit_Click();
}

// The main window is only hidden, not destroyed. The login window comes back with empty user and
// password fields.
void Main::logout_Click()
{
    if (ctx.login) {
        ctx.login->show();
        ctx.login->txtuser->setText(QString());
        ctx.login->txtpass->setText(QString());
    }
    hide();
}

// The updater is looked for in the program folder under the platform's executable name. It starts
// detached, with the program folder as its working folder, and the program ends only once the
// start succeeded.
void Main::updates_Click()
{
    // A missing or unstartable updater leaves the program running.
    const QString program = ctx.path(executableName(QStringLiteral("update")));
    if (!QFileInfo(program).isFile())
        return;
    if (!QProcess::startDetached(program, {}, ctx.programFolder()))
        return;
    endProgram();
}

void Main::About_Click()
{
    pro_about about(ctx, this);
    about.exec();
}

void Main::program_help_Click()
{
    // The help window is not modal and deletes itself when closed.
    auto *window = new help_file(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void Main::random_user_Click()
{
    step([&] { form4->get().exec(); });
}

void Main::connect_Click()
{
    Connect_to_tavlin();
}

void Main::disconnect_Click()
{
    // After a close, the one-second countdown reopens the link about ten seconds later.
    Winsock1->close();
}

void Main::Command2_Click()
{
    // Closes the socket just as Disconnect does.
    Winsock1->close();
}

void Main::Winsock1_Connect()
{
    writeLog(QStringLiteral("Tavlin Connected"));
}

void Main::Winsock1_Close()
{
    writeLog(QStringLiteral("Tavlin Connection Closed"));
}

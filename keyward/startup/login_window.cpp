/*
 * Implements the login window Form2. It lists the site files of the databases folder below a "New
 * Database..." entry and checks a typed username and password against the chosen file's login
 * rows. A successful login creates the Main window on first use, or moves it to another file or
 * refreshes it for the same one, then hides itself. Main is owned through m_main and registered as
 * ctx.main. Choosing "New Database..." hides this window and runs new_database instead. Cancel and
 * closing both end the program through endProgram, first sending an exit through objApp when it
 * exists.
 */
#include "keyward/startup/login_window.h"
#include "keyward/controls/program_fonts.h"
#include "keyward/protocol/crlf.h"

#include "keyward/base/app_messenger.h"
#include "keyward/base/prox_plugin.h"
#include "keyward/base/step.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/window_parts.h"
#include "keyward/main_window/main_window.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/about_help.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/new_database.h"
#include "keyward/startup/program_context.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

// The list's first item. login_Click and database_SelectionMade recognise the create choice by
// comparing the list text with exactly this string.
const QString NewDatabaseItem = QStringLiteral("New Database...");
const QColor ItemBlue(0x31, 0x6A, 0xC5);

// 16 x 16 symbols of the list's items: a key for a file, the letter "N" for a new one.
QPixmap keySymbol()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0xC0, 0x90, 0x10), 2));
    g.drawEllipse(QRectF(1.5, 4.5, 6, 6));
    g.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 7.5));
    g.drawLine(QPointF(12.5, 7.5), QPointF(12.5, 11.5));
    g.drawLine(QPointF(14.5, 7.5), QPointF(14.5, 10.5));
    return p;
}

QPixmap newSymbol()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(ItemBlue);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(14);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("N"));
    return p;
}

// Draws the separator line below "New Database...".
class SeparatorBelowFirst : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The line is drawn over the bottom edge of row 0 after the normal painting. It sits under
    // "New Database..." because fillList adds that item first.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.row() == 0) {
            painter->setPen(QColor(0xA0, 0xA0, 0xA0));
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        }
    }
};

} // namespace

// Any non-empty stored type passes through unchanged, so an unknown word such as "Guest" stays
// "Guest"; only an empty one becomes "Administrator".
QString account_type(const QString &storedType)
{
    return storedType.isEmpty() ? QStringLiteral("Administrator") : storedType;
}

QStringList databaseFiles(const QString &folder)
{
    QStringList names;
    // Lists only this folder's own files, hidden and system files included; the iterator does not
    // descend into subfolders.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        // The suffix test is case-sensitive and needs at least one character before it. "a.mdb" is
        // listed, but "A.MDB" and a file named just ".mdb" are not.
        if (name.size() > 4 && name.endsWith(QLatin1String(".mdb"), Qt::CaseSensitive))
            names << name;
    }
    // Name order, letter case ignored, as a folder lists on the desktop; the first file is the
    // one proposed at start, so the order must not depend on the file system.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in letter case fall back to a plain code-unit comparison, so the
        // order is total. "Site.mdb" comes before "site.mdb" because 'S' sorts below 's'.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// endProgram starts as QCoreApplication::exit(0), which asks the event loop to return 0 rather
// than stopping the process on the spot.
Form2::Form2(ProgramContext &context)
    : endProgram([] { QCoreApplication::exit(0); })
    , ctx(context)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Login - Keyward"));
    setFixedSize(twips(6765), twips(4635));

    auto *heading = new QFrame(this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setGeometry(0, 0, twips(6765), twips(735));
    heading->setStyleSheet(QStringLiteral("#heading { background-color: #1f3a5f; }"));
    Label1 = label(heading, "Label1", QStringLiteral("Login"), twipsRect(240, 120, 3000, 495));
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    Label1->setFont(designFont(QStringLiteral("Arial Black"), 14));

    Label4 = label(this, "Label4",
                   QStringLiteral("Please enter your username and password below to access the "
                                  "database."),
                   twipsRect(240, 900, 6285, 495));
    Label4->setWordWrap(true);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::HLine);
    Frame1->setFrameShadow(QFrame::Sunken);
    Frame1->setGeometry(twipsRect(240, 1440, 6285, 30));

    label(this, "Label2", QStringLiteral("Username:"), twipsRect(480, 1680, 1455, 255));
    label(this, "Label3", QStringLiteral("Password:"), twipsRect(480, 2220, 1455, 255));
    label(this, "Label5", QStringLiteral("Database::"), twipsRect(480, 2760, 1455, 255));

    txtuser = new QLineEdit(this);
    txtuser->setObjectName(QStringLiteral("txtuser"));
    txtuser->setFont(designFont(QStringLiteral("Arial")));
    txtuser->setGeometry(twipsRect(2040, 1620, 4200, 360));
    txtpass = new QLineEdit(this);
    txtpass->setObjectName(QStringLiteral("txtpass"));
    setMasked(*txtpass, true);
    txtpass->setGeometry(twipsRect(2040, 2160, 4200, 360));

    database = new QComboBox(this);
    database->setObjectName(QStringLiteral("database"));
    database->setGeometry(twipsRect(2040, 2700, 4200, 360));
    // A drop-down list whose text may name a file that is not (yet) in it ("Default.mdb").
    database->setEditable(true);
    // A read-only line edit means the text changes only through a pick or through setEditText,
    // never by typing.
    database->lineEdit()->setReadOnly(true);
    database->setInsertPolicy(QComboBox::NoInsert);
    database->setItemDelegate(new SeparatorBelowFirst(database));
    // fillList keeps whatever text is set here, and the load replaces it with "Default.mdb" right
    // after filling.
    database->setEditText(QStringLiteral("database.mdb"));

    login = button(this, "login", QStringLiteral("Login"), twipsRect(2040, 3960, 1335, 420));
    zbButtons_H2 =
        button(this, "zbButtons_H2", QStringLiteral("Cancel"), twipsRect(3480, 3960, 1335, 420));
    zbButtons_H1 =
        button(this, "zbButtons_H1", QStringLiteral("About"), twipsRect(4920, 3960, 1335, 420));
    // With auto-default off, Enter in a box does not also press a button. Enter reaches
    // login_Click through the boxes' returnPressed signals instead.
    for (QPushButton *b : {login, zbButtons_H2, zbButtons_H1})
        b->setAutoDefault(false);

    // Outside the visible area.
    KW_version =
        label(this, "KW_version", QStringLiteral("2.2.1"), twipsRect(1320, 5040, 1200, 255));
    KW_Build = label(this, "KW_Build", QStringLiteral("2204"), twipsRect(1320, 5340, 1200, 255));
    KW_release = label(this, "KW_release", QStringLiteral("22 April 2014"),
                       twipsRect(1320, 5640, 1800, 255));
    label(this, "Label6", QStringLiteral("Version:"), twipsRect(120, 5040, 1200, 255));
    label(this, "Label7", QStringLiteral("Build:"), twipsRect(120, 5340, 1200, 255));
    label(this, "Label9", QStringLiteral("Release date:"), twipsRect(120, 5640, 1200, 255));
    Label8 = label(this, "Label8", QStringLiteral("reload form"), twipsRect(3240, 5040, 1200, 255));

    // The user's pick counts even when it is the current item already (an empty folder lists
    // only "New Database..."), so both the pick and a change of index are a selection.
    auto selectionMade = [this](int index) {
        // An index of -1, which an emptied list reports, is ignored.
        if (index >= 0)
            database_SelectionMade(database->itemText(index));
    };
    // A pick that changes the index raises both signals, so database_SelectionMade may run twice.
    // It only sets enabled states and a caption, so the second call changes nothing.
    connect(database, &QComboBox::currentIndexChanged, this, selectionMade);
    connect(database, &QComboBox::activated, this, selectionMade);
    connect(login, &QPushButton::clicked, this, &Form2::login_Click);
    connect(txtuser, &QLineEdit::returnPressed, this, &Form2::login_Click);
    connect(txtpass, &QLineEdit::returnPressed, this, &Form2::login_Click);
    connect(zbButtons_H2, &QPushButton::clicked, this, &Form2::endWithExit);
    connect(zbButtons_H1, &QPushButton::clicked, this, [this] {
        pro_about about(ctx, this);
        about.exec();
    });

    // The load.
    objApp = new AppMessenger(this, ctx.programFolder());
    objApp->listen(QStringLiteral("KW"));
    txtuser->setEchoMode(QLineEdit::Normal);
    fillList();
    database->setEditText(QStringLiteral("Default.mdb"));

    // About 10 ms after the load, the timer moves the list to index 1, the first real file, then
    // sets its interval to 0. The index change is not blocked, so the boxes and the button caption
    // update as they would for a user's pick.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, [this] {
        // With no file in the list the text stays as it is.
        if (database->count() >= 2)
            database->setCurrentIndex(1);
        setTimerInterval(Timer1, 0);
    });
    setTimerInterval(Timer1, 10);
}

// Main is destroyed before this window. ctx.login is cleared only if it still points here, so
// another login window registered there is left alone.
Form2::~Form2()
{
    m_main.reset();
    if (ctx.login == this)
        ctx.login = nullptr;
}

void Form2::fillList()
{
    // Filling raises no selection; the list's text stays what it was.
    const QString text = database->currentText();
    // blockSignals returns the previous state, and it is restored at the end, so a caller that had
    // already blocked signals stays blocked.
    const bool blocked = database->blockSignals(true);
    database->addItem(QIcon(newSymbol()), NewDatabaseItem);
    // Each item gets the same foreground colour, so file names and the create entry are drawn
    // alike.
    database->setItemData(database->count() - 1, ItemBlue, Qt::ForegroundRole);
    const QIcon key(keySymbol());
    for (const QString &name : databaseFiles(ctx.databasesFolder())) {
        database->addItem(key, name);
        database->setItemData(database->count() - 1, ItemBlue, Qt::ForegroundRole);
    }
    // Adding the first item to an editable combo box can replace its text; setting the saved text
    // again keeps the list text as it was before filling.
    database->setEditText(text);
    database->blockSignals(blocked);
}

void Form2::Label8_Click()
{
    txtuser->setEchoMode(QLineEdit::Normal);
    fillList();
}

// The match is exact and case-sensitive, and an unknown name changes nothing. The explicit
// database_SelectionMade call covers a name that is already current, where setCurrentIndex raises
// no signal.
void Form2::pickDatabase(const QString &fileName)
{
    const int index = database->findText(fileName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    database->setCurrentIndex(index);
    database_SelectionMade(database->itemText(index));
}

void Form2::database_SelectionMade(const QString &text)
{
    // The create choice disables both boxes and relabels the button "Create"; any other text
    // restores them.
    const bool creating = text == NewDatabaseItem;
    txtuser->setEnabled(!creating);
    txtpass->setEnabled(!creating);
    login->setText(creating ? QStringLiteral("Create") : QStringLiteral("Login"));
}

// Works on the list's text, not its index, so a file named only by the edit text, such as
// "Default.mdb", is tried even if it is not listed.
void Form2::login_Click()
{
    const QString chosen = database->currentText();
    if (chosen == NewDatabaseItem) {
        // This window is hidden before new_database runs modally and is not shown again here.
        hide();
        new_database dialog(ctx);
        dialog.exec();
        return;
    }
    if (chosen.isEmpty()) {
        showMessage(ctx, QStringLiteral("Database Error..."),
                    QStringLiteral("No database was selected.") + CRLF + CRLF +
                        QStringLiteral("You must select a database before you can login."),
                    MessagePicture::Stop);
        return;
    }

    const QString loginError =
        QStringLiteral("Invaild username or password.") + CRLF + CRLF +
        QStringLiteral("Please check your username and password and try again.");
    int rows = 0;
    try {
        // Opening the file, the logins and the row count happen together, and any dao::Error ends
        // the attempt. Only NotValidPassword produces the login error message; for other errors
        // the method returns without a message.
        m_db = site::openSiteFile(site::siteFilePath(ctx.databasesFolder(), chosen),
                                  ctx.databasePassword());
        m_rs = site::openLogins(m_db);
        // The cursor goes to the last row before RecordCount is read, then back to the first row,
        // where the scan below begins.
        m_rs.MoveLast();
        m_rs.MoveFirst();
        rows = m_rs.RecordCount();
    } catch (const dao::Error &e) {
        if (e.number() == dao::NotValidPassword)
            showMessage(ctx, QStringLiteral("Login Error..."), loginError);
        return;
    }

    bool matched = false;
    QString type;
    // Rows are scanned in order and the scan stops at the first match; on a miss the cursor moves
    // on. With rows admin and bob and "bob" typed, k=0 misses and moves next, then k=1 matches and
    // bob's type is kept. Each field is read in its own step.
    for (int k = 0; k < rows && !matched; ++k) {
        QString username, password, storedType;
        step([&] { username = site::loginUsername(m_rs); });
        step([&] { password = site::loginPassword(m_rs); });
        step([&] { storedType = site::loginType(m_rs); });
        // The name exactly as typed; the password against its stored salted hash.
        if (username == txtuser->text() && dao::verifyPassword(txtpass->text(), password)) {
            matched = true;
            type = storedType;
        } else {
            step([&] { m_rs.MoveNext(); });
        }
    }
    // Without a match, type stays empty and accountType would be "Administrator", but it is used
    // only after the match check below.
    const QString accountType = account_type(type);

    if (!matched) {
        showMessage(ctx, QStringLiteral("Login Error..."), loginError);
        return;
    }
    // Three cases: the first login creates and loads Main; a different file moves Main to it; the
    // same file makes Main follow it again.
    const QString siteFile = site::siteFilePath(ctx.databasesFolder(), chosen);
    if (!m_main) {
        m_main = std::make_unique<Main>(ctx);
        ctx.main = m_main.get();
        m_main->load();
    } else if (!m_main->isSiteFile(siteFile)) {
        // Another site file is another site: the main window moves to it wholly.
        m_main->openSiteFile(siteFile);
    } else {
        m_main->followSiteFile();
    }
    m_main->show();
    // login_type and database_path are set only after show() and after load or openSiteFile. Code
    // in Main that runs during those calls still sees the previous values, which are empty on the
    // first login.
    m_main->login_type = accountType;
    m_main->database_path = siteFile;
    hide();
}

// The exit is sent only when the messenger exists; endProgram runs in either case.
void Form2::endWithExit()
{
    if (objApp)
        prox::sendExit(*objApp);
    endProgram();
}

void Form2::closeEvent(QCloseEvent *event)
{
    // The close is accepted and the program is ended, so closing this window never just hides it.
    event->accept();
    endWithExit();
}

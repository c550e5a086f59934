// The site file the window works on. A site is one file and one panel: a login into another
// file moves the whole window there, so nothing read from the first file or sent to the first
// panel can act on the second.
#include "keyward/base/log_file.h"
#include "keyward/base/step.h"
#include "keyward/main_window/main_window.h"
#include "keyward/main_window/record_panel.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/panel/random_code_windows.h"
#include "keyward/protocol/crlf.h"
#include "keyward/protocol/reply_parser.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

bool Main::sameSiteFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString first = QFileInfo(a).canonicalFilePath();
    const QString second = QFileInfo(b).canonicalFilePath();
    if (!first.isEmpty() && !second.isEmpty())
        return first == second;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

bool Main::newUserForm() const
{
    return adding && cancelEnabled();
}

void Main::dropSelection()
{
    check_master_code->stop();
    peopleEmptyFields(*this);
    peopleEnableFields(*this, false);
    peopleSetWorking(*this, false);
    adding = false;
    editing = false;
    selectedRowId = QVariant();
    selectedRowFile = dao::Database();
}

bool Main::openPeople()
{
    db = dao::Database();
    rs = dao::Recordset();
    QString why;
    try {
        db = site::openSiteFile(database_path, ctx.databasePassword());
        rs = openUsers(UserSet::Everyone);
        return true;
    } catch (const dao::Error &e) {
        why = e.description();
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
    }
    // Nothing listed from it, so nothing can be stored in it, nor through a set of another file.
    rs = dao::Recordset();
    WriteLog(ctx.programFolder(), QStringLiteral("The people of %1 cannot be read: %2")
                                      .arg(QFileInfo(database_path).fileName(), why));
    showMessage(ctx, QStringLiteral("Database Error..."),
                QStringLiteral("The people of the site file '") +
                    QFileInfo(database_path).fileName() + QStringLiteral("' cannot be read.") +
                    CRLF + CRLF + QStringLiteral("Reason: ") + why + CRLF + CRLF +
                    QStringLiteral("No one can be saved or deleted in this site file, and nothing "
                                   "is sent to the Tavlin, until its people can be read."),
                MessagePicture::Stop, true);
    return false;
}

void Main::openSiteFile(const QString &path)
{
    // The record panel and the selection of the first file, its list and its event log.
    dropSelection();
    lstdata->clear();
    Label31->setText(QString());
    user_numbers->clear();
    FillUserNumbers();
    form4->unload(); // its marks are the first file's numbers
    unloadEventLog();

    // The first panel: its link, what it sent that is still being read, what it still owes.
    Winsock1->close();
    replySlice->stop();
    unendedWait->stop();
    receivedReplies = std::make_unique<ReplyAssembler>();
    unansweredCommands.clear();
    unansweredNotStored = false;
    pending_user_number.clear();
    panelProgramming = -1;
    programming_mode_banner->hide();
    footer_clear_timer->stop();
    status_line->setText(QString());
    status_line->show();
    // A file without connection settings must not leave the reconnect aimed at the first panel.
    master_code.clear();
    panel_address = QStringLiteral("Label43");
    panel_port = QStringLiteral("Label44");
    reconnect_countdown->setText(QStringLiteral("10"));

    database_path = path;
    openPeople();
    Connect_to_tavlin();

    // The list as the load leaves it: the search prompt and "Show All" ticked.
    const bool searchBlocked = txtSearch->blockSignals(true);
    txtSearch->setText(people::SearchPrompt);
    txtSearch->blockSignals(searchBlocked);
    const bool tickBlocked = Check1->blockSignals(true);
    Check1->setChecked(true);
    Check1->blockSignals(tickBlocked);
    Check1_Click();
}

namespace {

// Whether the window's handles still work on the file at its path.
bool handlesCurrent(const dao::Database &db, const dao::Recordset &rs)
{
    return !db.isNothing() && !rs.isNothing() && !db.fileReplaced() && !rs.fileReplaced();
}

} // namespace

void Main::followSiteFile()
{
    if (handlesCurrent(db, rs))
        return;
    // The person read from the file that went is none of this file's rows, whatever their ID
    // and whatever `adding` still says after a saved New User: only a new person's form being
    // filled is kept.
    if (newUserForm()) {
        selectedRowId = QVariant();
        selectedRowFile = dao::Database();
    } else {
        dropSelection();
    }
    const QString chosen = user_numbers->currentText();
    lstdata->clear();
    Label31->setText(QString());
    user_numbers->clear();
    FillUserNumbers();
    setUserNumbersText(*user_numbers, chosen);
    form4->unload();
    if (openPeople())
        Check1_Click(); // the listing asked for, search or "Show All", of this file
}

bool Main::siteFileReady()
{
    if (handlesCurrent(db, rs))
        return true;
    const bool listedBefore = !rs.isNothing();
    const bool personRead = !newUserForm() && selectedRowId.isValid();
    const QString number = user_numbers->currentText();
    const QString who = people::quotedPerson(txtFirstName->text(), txtLastName->text(), number);
    followSiteFile();
    if (rs.isNothing())
        return false; // said by openPeople
    if (!listedBefore)
        return true; // the people can be read again, and nothing was read from another file
    // Nothing goes into a file the user has not seen: the list shows it first.
    const QString file = QFileInfo(database_path).fileName();
    WriteLog(ctx.programFolder(),
             QStringLiteral("%1 was replaced by another program; it was opened again and nothing "
                            "was sent for User %2")
                 .arg(file, number));
    showMessage(ctx, QStringLiteral("Database Error..."),
                QStringLiteral("The site file '") + file +
                    QStringLiteral("' was replaced by another program since it was opened. It "
                                   "has been opened again, and the list shows the people it "
                                   "holds now.") +
                    CRLF + CRLF + QStringLiteral("Nothing was sent to the Tavlin. ") +
                    (personRead ? who + QStringLiteral(" was read from the file that was "
                                                       "replaced: select the person again.")
                                : QStringLiteral("What you entered is kept: check it and click "
                                                 "'Save' again.")),
                MessagePicture::Stop, true);
    return false;
}

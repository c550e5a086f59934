// The site file the window works on. A site is one file and one panel: a login into another
// file moves the whole window there, so nothing read from the first file or sent to the first
// panel can act on the second.
#include "keyward/base/step.h"
#include "keyward/main_window/main_window.h"
#include "keyward/main_window/record_panel.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/panel/random_code_windows.h"
#include "keyward/protocol/reply_parser.h"
#include "keyward/site/site_file.h"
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

void Main::openSiteFile(const QString &path)
{
    // The record panel and the selection of the first file.
    check_master_code->stop();
    peopleEmptyFields(*this);
    peopleEnableFields(*this, false);
    peopleSetWorking(*this, false);
    adding = false;
    editing = false;
    selectedRowId = QVariant();
    selectedRowFile.clear();
    lstdata->clear();
    Label31->setText(QString());
    user_numbers->clear();
    FillUserNumbers();
    form4->unload(); // its marks are the first file's numbers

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
    step([&] {
        db = site::openSiteFile(database_path, ctx.databasePassword());
        rs = openUsers(UserSet::Everyone);
    });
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

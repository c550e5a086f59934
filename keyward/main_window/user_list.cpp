// The user list, the last-name search with "Show All", and the user-number list.
#include "keyward/base/step.h"
#include "keyward/main_window/main_window.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/main_window/user_records_rules.h"
#include "keyward/panel/random_code_windows.h"
#include "keyward/protocol/crlf.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <optional>

namespace {

const QColor SearchFound(0x1F, 0x18, 0xA0); // &HA0181F
const QColor SearchNobody(255, 0, 0);

void setSearchColour(QLineEdit *box, const QColor &colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Text, colour);
    box->setPalette(p);
}

} // namespace

dao::Recordset Main::openUsers(UserSet which, const QString &lastNameBeginning) const
{
    switch (which) {
    case UserSet::WithLastName:
        return site::openWithLastName(db);
    case UserSet::LastNameBeginning:
        return site::openLastNameBeginning(db, lastNameBeginning);
    case UserSet::Everyone:
        break;
    }
    return site::openEveryone(db);
}

void Main::FillUserNumbers()
{
    ::FillUserNumbers(*user_numbers);
}

void Main::tickShowAll()
{
    Check1->setChecked(true);
}

void Main::List()
{
    // A set without rows leaves the last listing on the screen.
    bool empty = false;
    step([&] { empty = rs.RecordCount() == 0; });
    if (empty) {
        setSearchColour(txtSearch, SearchNobody);
        return;
    }
    step([&] {
        rs.MoveLast();
        rs.MoveFirst();
    });
    step([&] { count = rs.RecordCount(); });
    step([&] { rs.MoveFirst(); });
    lstdata->clear();
    setSearchColour(txtSearch, SearchFound);

    // Every step of a row as the listing runs them; the entries go into the list in one
    // insertion and the count label is written once, which leaves the same list and count.
    QStringList entries;
    entries.reserve(count);
    for (i = 1; i <= count; ++i) {
        std::optional<QString> number, first, last;
        step([&] { number = site::personNumber(rs); });
        step([&] { first = site::personFirstName(rs); });
        step([&] { last = site::personLastName(rs); });
        if (number) {
            // The two marks of the row end with the second when the names can be read.
            if (first && last)
                step([&] { form4->get().markUserRow(*number, *first, *last); });
            else
                step([&] { form4->get().markUserNumber(*number); });
        }
        if (number && first && last)
            entries << people::listEntry(*first, *last, *number);
        bool usable = false;
        const int n = number ? number->toInt(&usable) : 0;
        if (usable)
            ItemEnabled(*user_numbers, n, false);
        step([&] { rs.MoveNext(); });
    }
    lstdata->addItems(entries);
    if (count >= 1)
        Label31->setText(QString::number(lstdata->count()));
}

void Main::Check1_Click()
{
    // Neither handles a failure: a set that cannot be opened leaves rs as it was.
    if (Check1->isChecked()) {
        step([&] { rs = openUsers(UserSet::WithLastName); });
    } else {
        const QString text = txtSearch->text();
        if (people::searchKind(text) == people::SearchKind::LastNameBeginning)
            step([&] { rs = openUsers(UserSet::LastNameBeginning, text); });
        else
            step([&] { rs = openUsers(UserSet::Everyone); });
    }
    List();
}

void Main::txtSearch_Change()
{
    const QString text = txtSearch->text();
    const people::SearchKind kind = people::searchKind(text);
    if (kind == people::SearchKind::Version) {
        showVersionBox();
        txtSearch->setText(QString());
        return;
    }
    Check1->setChecked(false);
    if (kind == people::SearchKind::Everyone)
        step([&] { rs = openUsers(UserSet::Everyone); });
    else
        step([&] { rs = openUsers(UserSet::LastNameBeginning, text); });
    List();
}

void Main::showVersionBox()
{
    QString version, build, released;
    if (ctx.login) {
        version = ctx.login->KW_version->text();
        build = ctx.login->KW_Build->text();
        released = ctx.login->KW_release->text();
    }
    showMessage(ctx, QStringLiteral("Database Error..."),
                QStringLiteral("Keyward") + CRLF + CRLF + QStringLiteral("Version: ") + version +
                    CRLF + QStringLiteral("Build: ") + build + CRLF + CRLF +
                    QStringLiteral("Version Released: ") + released,
                MessagePicture::Warning, true);
}

/*
 * Builds two fixed-size dialogs laid out in twips: an About box and a help window. The About box
 * shows placeholder version and build text, and replaces it with the login window's labels when
 * the program context has a login window. The help window fills a tree from the static Topics
 * table, linking each entry to its parent through a key lookup built while filling. It also holds
 * a framed label and a close button.
 */
#include "keyward/startup/about_help.h"

#include "keyward/controls/theme_icon.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/window_parts.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/program_context.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// One help topic: a lookup key, the shown caption, and the key of its parent, or null for a
// top-level topic.
struct Topic
{
    const char *key;
    const char *caption;
    const char *parent;
};

// Order matters: a parent must come before its children, because the lookup of a parent happens
// while the tree is being filled. A parent listed later would be found as null, and the child
// would end up in no tree.
const Topic Topics[] = {
    {"main", "Welcome To Keyward", nullptr},
    {"Introduction", "Introduction", "main"},
    {"copyright", "Copyright and Trandmark", "main"},
    {"license", "License", "main"},
    {"getting_started", "Getting Started", nullptr},
    {"System_Requirements", "System Requirements", "getting_started"},
    {"uninstall", "Uninstalling Drommel", "getting_started"},
    {"Managing_User_Accounts", "Managing User Accounts", nullptr},
    {"new_user", "Creating a New User", "Managing_User_Accounts"},
    {"edit_user", "Managing User Accounts", "Managing_User_Accounts"},
    {"delete_user", "Delete a user", "Managing_User_Accounts"},
    {"settings", "Software Settings", nullptr},
    {"settings1", "Connection Settings", "settings"},
    {"ip", "Modifying the IP Address", "settings1"},
    {"port", "Modifying the Port Number", "settings1"},
};

// A picture of the icon theme at its own size, its top left at (left, top) twips.
QLabel *picture(QWidget *parent, const char *name, const char *icon, int size, int left, int top)
{
    // The size is in pixels and is used for both the pixmap and the label, while the position is
    // converted from twips.
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setPixmap(themeIcon(QString::fromLatin1(icon), size));
    l->setGeometry(twips(left), twips(top), size, size);
    return l;
}

} // namespace

pro_about::pro_about(ProgramContext &ctx, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pro_about"));
    setWindowTitle(QStringLiteral("About..."));
    // Twips are converted to pixels, so the fixed size follows the screen's resolution.
    setFixedSize(twips(5415), twips(3300));

    Label1 = label(this, "Label1", QStringLiteral("About"), twipsRect(240, 120, 3000, 375));
    QFont heading = Label1->font();
    heading.setPointSizeF(12);
    heading.setBold(true);
    Label1->setFont(heading);
    Label5 = label(this, "Label5", QStringLiteral("Keyward"), twipsRect(1320, 720, 3000, 375));
    QFont product = Label5->font();
    product.setPointSizeF(14);
    product.setBold(true);
    Label5->setFont(product);
    Label2 = label(this, "Label2", QStringLiteral("Version: "), twipsRect(1320, 1260, 1000, 255));
    pro_version =
        label(this, "pro_version", QStringLiteral("1.0.0"), twipsRect(2400, 1260, 1500, 255));
    Label3 = label(this, "Label3", QStringLiteral("Build:"), twipsRect(1320, 1560, 1000, 255));
    pro_build = label(this, "pro_build", QStringLiteral("0000"), twipsRect(2400, 1560, 1500, 255));
    Label4 = label(this, "Label4", QStringLiteral("Keyward site database and panel programmer."),
                   twipsRect(240, 2280, 4935, 255));
    Image1 = picture(this, "Image1", "system-lock-screen", 32, 480, 780);
    Image2 = picture(this, "Image2", "input-keyboard", 32, 4440, 720);
    Image3 = picture(this, "Image3", "network-wired", 32, 4440, 1440);
    ok_button = button(this, "ok_button", QStringLiteral("OK"), twipsRect(4080, 2760, 1095, 375));
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);

    // Without a login window, the labels keep "1.0.0" and "0000".
    if (ctx.login) {
        pro_version->setText(ctx.login->KW_version->text());
        pro_build->setText(ctx.login->KW_Build->text());
    }
}

help_file::help_file(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("help_file"));
    setWindowTitle(QStringLiteral("Keyward Help..."));
    setFixedSize(twips(9600), twips(6600));

    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setGeometry(twipsRect(120, 120, 3000, 5760));
    WebBrowser1 = new QLabel(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setFrameShape(QFrame::StyledPanel);
    WebBrowser1->setGeometry(twipsRect(3240, 120, 6240, 5760));
    Pelk_Button2 = pictureButton(this, "Pelk_Button2", QStringLiteral("Close"), "process-stop",
                                 twipsRect(8160, 6060, 1320, 375));
    // Closing runs through close rather than accept, unlike the About box's OK button.
    connect(Pelk_Button2, &Pelk_Button::Click, this, &QDialog::close);
    Image1 = picture(this, "Image1", "help-browser", 16, 120, 6120);
    Image6 = picture(this, "Image6", "dialog-information", 16, 3240, 6120);

    // Maps each topic key to its item, so later entries can find their parent.
    QHash<QString, QTreeWidgetItem *> byKey;
    for (const Topic &topic : Topics) {
        const QString caption = QString::fromLatin1(topic.caption);
        QTreeWidgetItem *node =
            topic.parent ? new QTreeWidgetItem(byKey.value(QString::fromLatin1(topic.parent)))
                         : new QTreeWidgetItem(Tree);
        // The key is kept in UserRole on column 0 next to the caption, so an item can be traced
        // back to its topic.
        node->setText(0, caption);
        node->setData(0, Qt::UserRole, QString::fromLatin1(topic.key));
        byKey.insert(QString::fromLatin1(topic.key), node);
    }
    // Item 0 is "main", the first table entry, which is top-level. Expanding it shows its three
    // children when the dialog opens.
    Tree->topLevelItem(0)->setExpanded(true);
}

// Prints the layout faults of the updater's window, page by page (the updater is a program of
// its own and cannot share a test program with Keyward's windows).
#include "keyward/controls/program_fonts.h"
#include "tests/support/layout_check.h"
#include "update/form1.h"

#include <QApplication>
#include <QFrame>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installProgramFonts();
    QTemporaryDir folder;
    UpdateSettings settings;
    settings.serverBase = QStringLiteral("http://127.0.0.1:9");
    Form1 form(folder.path(), settings);
    QTextStream out(stdout);
    const QList<QFrame *> pages = form.findChildren<QFrame *>(
        QRegularExpression(QStringLiteral("^Frame[2-6]$")), Qt::FindDirectChildrenOnly);
    for (QFrame *shown : pages) {
        for (QFrame *p : pages)
            p->setVisible(p == shown);
        for (const QString &f : layout::faults(&form))
            out << shown->objectName() << ": " << f << '\n';
        if (argc > 1)
            form.grab().save(QStringLiteral("%1-%2.png")
                                 .arg(QString::fromLocal8Bit(argv[1]), shown->objectName()));
    }
    if (form.windowIcon().isNull())
        out << "Form1: no window icon\n";
    out << "pages " << pages.size() << '\n';
    return 0;
}

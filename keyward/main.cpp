// Keyward starts at its splash, on the folder the program lies in.
#include "keyward/base/heap.h"
#include "keyward/controls/program_fonts.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/splash.h"

#include <QApplication>

int main(int argc, char **argv)
{
    keepFreedHeap();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Keyward"));
    installProgramFonts();
    // The program ends only through its own ways out (Exit, Cancel, closing a main window).
    app.setQuitOnLastWindowClosed(false);

    ProgramContext ctx(QCoreApplication::applicationDirPath());
    auto *splash = new Form1(ctx);
    splash->show();
    const int result = app.exec();
    delete ctx.login;
    return result;
}

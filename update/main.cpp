// update: checks the update server for a newer Keyward, downloads it and starts it.
#include "keyward/controls/program_fonts.h"
#include "update/form1.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installProgramFonts();
    const QString folder = QCoreApplication::applicationDirPath();
    Form1 form(folder, UpdateSettings::load(folder));
    // "OK" and "Cancel" end the updater at once, without the window's unload step.
    QObject::connect(
        &form, &Form1::endProgram, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    form.show();
    return app.exec();
}

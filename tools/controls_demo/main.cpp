// controls_demo: every control of the program in every style, in one window.
#include "demo_sections.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shot = args.indexOf("--screenshot");

    QWidget window;
    window.setWindowTitle("Keyward controls");
    auto *layout = new QVBoxLayout(&window);
    for (QWidget *section :
         {buttonSection(), progressBarSection(), scrollBarSection(), boxListSection()})
        layout->addWidget(section);
    layout->addStretch();
    window.show();

    if (shot >= 0) {
        if (shot + 1 >= args.size())
            return 2;
        app.processEvents();
        return window.grab().save(args.at(shot + 1)) ? 0 : 1;
    }
    return app.exec();
}

// controls_demo: every control of the program in every style, in one window.
#include "demo_sections.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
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
    const std::pair<const char *, QWidget *> sections[] = {{"buttons", buttonSection()},
                                                           {"progressBars", progressBarSection()},
                                                           {"scrollBars", scrollBarSection()},
                                                           {"boxList", boxListSection()}};
    for (const auto &[name, section] : sections) {
        section->setObjectName(QStringLiteral("section_") + QLatin1String(name));
        layout->addWidget(section);
    }
    layout->addStretch();
    window.show();

    if (shot >= 0) {
        if (shot + 1 >= args.size())
            return 2;
        app.processEvents();
        // Beside the picture: where each section and each named control stands, one per line
        // as "section name x y width height", for the test to find them on the picture.
        QFile places(args.at(shot + 1) + QStringLiteral(".places"));
        if (!places.open(QIODevice::WriteOnly | QIODevice::Text))
            return 1;
        QTextStream out(&places);
        for (const auto &[name, section] : sections) {
            const auto line = [&](const QWidget *w) {
                const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
                out << name << ' ' << w->objectName() << ' ' << r.x() << ' ' << r.y() << ' '
                    << r.width() << ' ' << r.height() << '\n';
            };
            line(section);
            for (const QWidget *w : section->findChildren<QWidget *>()) {
                if (!w->objectName().isEmpty() &&
                    (w->inherits("Pelk_Button") || w->inherits("ProgressBarCore") ||
                     w->inherits("ctlScrollbar") || w->inherits("BoxList")))
                    line(w);
            }
        }
        return window.grab().save(args.at(shot + 1)) ? 0 : 1;
    }
    return app.exec();
}

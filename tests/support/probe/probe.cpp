// A test-only probe that a person's-road test loads into the real program through Qt's generic
// plug-in mechanism (QT_QPA_GENERIC_PLUGINS=kwprobe): it tells where the visible controls stand
// on the screen and what they show, and takes screenshots of the display, so the test can
// aim real input events at the controls. It never sends input itself.
//
// One request per line on a local socket (abstract name from KW_PROBE_SOCKET), one JSON line back:
//   windows                      the visible windows
//   find <window>/<name>|<name>  a visible control by object name (in a named window)
//   focus                        the control that has the keyboard focus
//   items <window>/<name>|<name> the rows of a list, tree or drop-down list
//   action <menu>|bar:<window> <text>  the place of a menu item
//   shot <file>                  a screenshot of the display where the windows are, as PNG
#include "tests/support/widget_seen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

QJsonObject rectJson(const QRect &r)
{
    return {{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}};
}

QString textOf(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    // The picture button draws its caption with a child label.
    if (auto *l = w->findChild<QLabel *>(QStringLiteral("Label1"), Qt::FindDirectChildrenOnly))
        return l->text();
    return QString();
}

QJsonObject widgetJson(const QWidget *w)
{
    QJsonObject o = rectJson(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    o["name"] = w->objectName();
    o["class"] = QString::fromLatin1(w->metaObject()->className());
    o["window"] = w->window()->objectName();
    o["enabled"] = w->isEnabled();
    o["visible"] = w->isVisible();
    o["seen"] = widgetSeen(w);
    o["focus"] = w->hasFocus();
    o["text"] = textOf(w);
    if (auto *c = qobject_cast<const QAbstractButton *>(w); c && c->isCheckable())
        o["checked"] = c->isChecked();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        o["masked"] = e->echoMode() != QLineEdit::Normal;
    if (w->isWindow()) {
        o["title"] = w->windowTitle();
        o["modal"] = w->isModal();
        o["active"] = w->isActiveWindow();
        o["winid"] = QString::number(w->winId());
    }
    return o;
}

QList<QWidget *> shownWindows()
{
    QList<QWidget *> list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            list << w;
    return list;
}

// "<window>/<name>" or "<name>": the visible control, preferring the active window's.
QWidget *findControl(const QString &path)
{
    const int slash = path.indexOf(QLatin1Char('/'));
    const QString windowName = slash < 0 ? QString() : path.left(slash);
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    QWidget *found = nullptr;
    for (QWidget *top : shownWindows()) {
        if (!windowName.isEmpty() && top->objectName() != windowName)
            continue;
        QList<QWidget *> candidates = top->findChildren<QWidget *>(name);
        if (top->objectName() == name)
            candidates.prepend(top);
        for (QWidget *w : candidates) {
            if (!w->isVisible())
                continue;
            if (!found || top->isActiveWindow())
                found = w;
            break;
        }
    }
    return found;
}

QJsonObject items(QWidget *w)
{
    QAbstractItemView *view = qobject_cast<QAbstractItemView *>(w);
    if (auto *combo = qobject_cast<QComboBox *>(w))
        view = combo->view();
    if (!view)
        return {{"error", "no list"}};
    QJsonArray rows;
    const QAbstractItemModel *model = view->model();
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        const QModelIndex index = model->index(r, 0, view->rootIndex());
        const QRect shown = view->visualRect(index) & view->viewport()->rect();
        QJsonObject row;
        row["text"] = index.data().toString();
        row["enabled"] = bool(model->flags(index) & Qt::ItemIsEnabled);
        row["current"] = view->currentIndex() == index;
        if (!shown.isEmpty() && view->isVisible())
            row["rect"] =
                rectJson(QRect(view->viewport()->mapToGlobal(shown.topLeft()), shown.size()));
        rows.append(row);
    }
    return {{"rows", rows}, {"visible", view->isVisible()}};
}

QJsonObject action(const QString &owner, const QString &text)
{
    QWidget *holder = nullptr;
    if (owner.startsWith(QLatin1String("bar:"))) {
        if (auto *main = qobject_cast<QMainWindow *>(findControl(owner.mid(4))))
            holder = main->menuBar();
    } else {
        holder = findControl(owner);
    }
    if (!holder)
        return {{"error", "no menu"}};
    for (QAction *a : holder->actions()) {
        if (a->text() != text || !a->isVisible())
            continue;
        QRect r;
        if (auto *menu = qobject_cast<QMenu *>(holder))
            r = menu->actionGeometry(a);
        else if (auto *bar = qobject_cast<QMenuBar *>(holder))
            r = bar->actionGeometry(a);
        QJsonObject o = rectJson(QRect(holder->mapToGlobal(r.topLeft()), r.size()));
        o["enabled"] = a->isEnabled();
        return o;
    }
    return {{"error", "no item"}};
}

QJsonObject answer(const QString &request)
{
    const QString command = request.section(QLatin1Char(' '), 0, 0);
    const QString argument = request.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("windows")) {
        QJsonArray list;
        for (QWidget *w : shownWindows())
            list.append(widgetJson(w));
        return {{"windows", list}};
    }
    if (command == QLatin1String("find")) {
        QWidget *w = findControl(argument);
        return w ? widgetJson(w) : QJsonObject{{"error", "not found"}};
    }
    if (command == QLatin1String("focus")) {
        QWidget *w = QApplication::focusWidget();
        return w ? widgetJson(w) : QJsonObject{{"error", "no focus"}};
    }
    if (command == QLatin1String("items")) {
        QWidget *w = findControl(argument);
        return w ? items(w) : QJsonObject{{"error", "not found"}};
    }
    if (command == QLatin1String("action"))
        return action(argument.section(QLatin1Char(' '), 0, 0),
                      argument.section(QLatin1Char(' '), 1));
    if (command == QLatin1String("shot")) {
        // The part of the display that the program's windows cover.
        QRect covered;
        for (QWidget *w : shownWindows())
            covered |= w->frameGeometry();
        QScreen *screen = QGuiApplication::primaryScreen();
        const bool saved =
            screen && !covered.isEmpty() &&
            screen->grabWindow(0, covered.x(), covered.y(), covered.width(), covered.height())
                .save(argument, "PNG");
        return {{"saved", saved}};
    }
    return {{"error", "unknown request"}};
}

class Probe : public QObject
{
public:
    Probe()
    {
        // The application is still being made when the plug-in is created.
        QMetaObject::invokeMethod(this, &Probe::listen, Qt::QueuedConnection);
    }

private:
    void listen()
    {
        m_server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        m_server.listen(QString::fromLocal8Bit(qgetenv("KW_PROBE_SOCKET")));
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QLocalSocket::readyRead, s, [s] {
                    while (s->canReadLine()) {
                        const QString request = QString::fromUtf8(s->readLine()).trimmed();
                        s->write(QJsonDocument(answer(request)).toJson(QJsonDocument::Compact) +
                                 '\n');
                    }
                });
            }
        });
    }

    QLocalServer m_server;
};

} // namespace

class ProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        return key.compare(QLatin1String("kwprobe"), Qt::CaseInsensitive) == 0 ? new Probe
                                                                               : nullptr;
    }
};

#include "probe.moc"

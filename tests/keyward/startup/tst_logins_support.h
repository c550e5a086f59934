#pragma once
// Helpers of the logins, password and settings tests: a site file with the new site's rows,
// made straight through SQLCipher, and answering modal windows as a user would.
#include "keyward/startup/program_context.h"
#include "keyward/startup/template_database.h"
#include "platform/dao/dao.h"
#include "tests/support/message_hand.h"
#include "tests/support/program_folder.h"
#include "tests/support/site_writer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace testsite {

inline const QString Password = QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD);

// A site file of the new site's rows made by hand: the default login quilt/quilt (stored as a hash,
// no type), the panel's default address, the factory master code. `withType` false leaves out the
// logins' type column, as in a file of an older version.
inline bool make(const QString &path, bool withType = true)
{
    return site_writer::write(
        path, Password, site_writer::newSite(dao::hashPassword(QStringLiteral("quilt")), withType));
}

// A new site file, written from the template Keyward carries.
inline bool fromTemplate(const QString &path)
{
    QFile::remove(path);
    return writeTemplateDatabase(path);
}

// Makes every use of a site file fail, as for a file that cannot be written, root included: a
// folder stands where the engine looks for and creates the file's journal.
inline bool blockWrites(const QString &path)
{
    return QDir().mkdir(path + QStringLiteral("-journal"));
}
inline bool unblockWrites(const QString &path)
{
    return QDir().rmdir(path + QStringLiteral("-journal"));
}

inline dao::Database open(const QString &path)
{
    return dao::Workspace::first().OpenDatabase(path, Password);
}

// Every row of a table or query, each as its fields' texts joined by "|".
inline QStringList rows(const QString &path, const QString &sql, const QStringList &fields)
{
    QStringList out;
    dao::Recordset rs = open(path).OpenRecordset(sql, {});
    while (!rs.EOF_()) {
        QStringList values;
        for (const QString &f : fields)
            values << rs.Text(f);
        out << values.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    return out;
}

// A test's fresh program folder, its context and databases/Default.mdb made from the template.
// Every reused connection is dropped first, so nothing of an earlier test's files is kept.
inline bool setUpSite(std::unique_ptr<TestProgramFolder> &folder,
                      std::unique_ptr<ProgramContext> &ctx, QString &site)
{
    dao::Workspace::first().closeAll();
    folder = std::make_unique<TestProgramFolder>();
    ctx = std::make_unique<ProgramContext>(folder->path());
    site = folder->file("databases/Default.mdb");
    return fromTemplate(site);
}

inline void tearDownSite(std::unique_ptr<TestProgramFolder> &folder,
                         std::unique_ptr<ProgramContext> &ctx)
{
    ctx.reset();
    dao::Workspace::first().closeAll();
    folder.reset();
}

} // namespace testsite

// Answers the next modal window of type W, polled while the caller's modal loop runs; the
// hand stops when the returned handle goes.
template<class W> [[nodiscard]] std::unique_ptr<QTimer> whenModal(std::function<void(W *)> answer)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer *t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, answer] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        t->stop();
        answer(w);
    });
    t->start();
    return timer;
}

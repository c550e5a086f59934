// The component system with the real Postwick2 library: the class table written by regsvr,
// creation by class id with and without registration, reference counts, an advised sink.
#include "messaging/postwick2.h"
#include "platform/component/component.h"
#include "platform/registry/registry.h"
#include "tests/messaging/messaging_fixture.h"
#include "tests/support/postwick2.h"

#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace component;
using namespace Postwick2;

class tst_component : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // The class table is kept under XDG_CONFIG_HOME, as the Classes.ini check below shows, so
        // each run starts from an empty table in its own temporary directory.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void notRegistered()
    {
        // The out pointer starts non-null so the test can see a failed creation reset it to
        // nullptr.
        void *object = reinterpret_cast<void *>(1);
        QCOMPARE(CoCreateInstance(CLSID_cAppMessager, IID__cAppMessager, &object),
                 REGDB_E_CLASSNOTREG);
        QVERIFY(object == nullptr);
        QVERIFY(classLibrary(CLSID_cAppMessager).isEmpty());
    }

    void registeredThroughTheTool()
    {
        QVERIFY(registerPostwick2ForTests());
        QCOMPARE(classLibrary(CLSID_cAppMessager), postwick2LibraryPath());
        QVERIFY(QFile::exists(m_config.filePath("Keyward/Classes.ini")));

        Ptr<_cAppMessager> m;
        QCOMPARE(CoCreateInstance(CLSID_cAppMessager, IID__cAppMessager, m.put()), S_OK);
        QVERIFY(m);
        // A newly created object starts with a Timeout of 1000.
        QCOMPARE(m->get_Timeout(), 1000);
        Ptr<_IAppMessage> callback;
        // The same object answers for the callback interface but not for the class factory, which
        // gives E_NOINTERFACE and leaves the out pointer empty.
        QCOMPARE(m->QueryInterface(IID__IAppMessage, callback.put()), S_OK);
        Ptr<IUnknown> none;
        QCOMPARE(m->QueryInterface(IID_IClassFactory, none.put()), E_NOINTERFACE);
        QVERIFY(!none);

        // Events reach an advised sink, and stop after Unadvise.
        RecordingSink sink;
        Ptr<IConnectionPointContainer> container;
        QCOMPARE(m->QueryInterface(IID_IConnectionPointContainer, container.put()), S_OK);
        Ptr<IConnectionPoint> point;
        // The connection point is found only under the event interface id DIID___cAppMessager, not
        // under the object's own interface id.
        QCOMPARE(container->FindConnectionPoint(IID__cAppMessager, point.putTyped()),
                 CONNECT_E_NOCONNECTION);
        QCOMPARE(container->FindConnectionPoint(DIID___cAppMessager, point.putTyped()), S_OK);
        quint32 cookie = 0;
        QCOMPARE(point->Advise(&sink, &cookie), S_OK);
        // Advise holds exactly one reference on the sink, and Unadvise gives it back. A second
        // Unadvise with the same cookie then fails.
        QCOMPARE(sink.refs, 1u);
        QCOMPARE(m->put_ApplicationKey("Comp"), S_OK);
        QCOMPARE(m->put_Listening(true), S_OK);
        // With its key set and Listening on, a ThreadSync send to its own key reaches the sink
        // before SendAppMessage returns, so the count can be checked at once.
        QCOMPARE(m->SendAppMessage("Comp", "hello", ThreadSync), SendErrorNoError);
        QCOMPARE(sink.received.size(), 1);
        QCOMPARE(sink.received.at(0), qMakePair(QStringLiteral("Comp"), QStringLiteral("hello")));
        QCOMPARE(point->Unadvise(cookie), S_OK);
        QCOMPARE(sink.refs, 0u);
        QCOMPARE(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
        // The result is not checked; only the sink's silence matters here.
        m->SendAppMessage("Comp", "unheard", ThreadSync);
        QCOMPARE(sink.received.size(), 1);

        // The library stays: a live object (the receiving target) keeps it from unloading.
        QLibrary lib(postwick2LibraryPath());
        QVERIFY(lib.load());
        auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(lib.resolve("DllCanUnloadNow"));
        QVERIFY(canUnload);
        QCOMPARE(canUnload(), S_FALSE);
        // Only the library's four exports are visible.
        QVERIFY(lib.resolve("DllGetClassObject") && lib.resolve("DllRegisterServer") &&
                lib.resolve("DllUnregisterServer"));
        // A C++ function inside the library, looked up by its mangled name, must not resolve.
        QVERIFY(!lib.resolve("_ZN6winmsg11SendMessageEijyx"));
    }

    void unregisteredAgain()
    {
        // Qt Test runs the slots in declaration order, so this relies on the registration made in
        // registeredThroughTheTool.
        QVERIFY(unregisterPostwick2ForTests());
        QVERIFY(classLibrary(CLSID_cAppMessager).isEmpty());
        Ptr<_cAppMessager> m;
        QCOMPARE(CoCreateInstance(CLSID_cAppMessager, IID__cAppMessager, m.put()),
                 REGDB_E_CLASSNOTREG);
        QVERIFY(!m);
    }

    void brokenEntries()
    {
        // A table entry naming a missing file, or a file that is no library.
        QCOMPARE(registerClass(CLSID_cAppMessager, m_config.filePath("missing.so"), "x"), S_OK);
        Ptr<_cAppMessager> m;
        // The entry is accepted when written; the missing file only shows when creating the
        // object, as CO_E_DLLNOTFOUND.
        QCOMPARE(CoCreateInstance(CLSID_cAppMessager, IID__cAppMessager, m.put()),
                 CO_E_DLLNOTFOUND);
        QVERIFY(!m);
        QCOMPARE(unregisterClass(CLSID_cAppMessager), S_OK);

        QFile junk(m_config.filePath("junk.so"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a library");
        junk.close();
        QProcess tool;
        tool.start(QStringLiteral(KW_PROGRAM_DIR "/regsvr"), {"/s", junk.fileName()});
        QVERIFY(tool.waitForFinished(60000));
        // In silent mode regsvr exits with 1 for a file that is not a library and writes no entry.
        // Without arguments it exits with 2.
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(classLibrary(CLSID_cAppMessager).isEmpty());
        tool.start(QStringLiteral(KW_PROGRAM_DIR "/regsvr"), {});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 2);
        // A null class id is refused with E_INVALIDARG.
        QCOMPARE(registerClass(QUuid(), "x", "x"), E_INVALIDARG);
    }
};

QTEST_MAIN(tst_component)
#include "tst_component.moc"

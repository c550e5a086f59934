// regsvr: registers (or with /u unregisters) the classes of a component library for this user
// by calling its DllRegisterServer (DllUnregisterServer). /s keeps it quiet.
#include "platform/component/component.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool unregister = false;
    bool silent = false;
    QString library;
    // Drops the program name; each flag may be written with / or -, in any order, and the first
    // other argument names the library while any later ones are ignored.
    const QStringList args = app.arguments().mid(1);
    for (const QString &a : args) {
        if (a == QLatin1String("/u") || a == QLatin1String("-u"))
            unregister = true;
        else if (a == QLatin1String("/s") || a == QLatin1String("-s"))
            silent = true;
        else if (library.isEmpty())
            library = a;
    }
    if (library.isEmpty()) {
        std::fprintf(stderr, "usage: regsvr [/u] [/s] <library>\n");
        // Exit status is 2 for wrong usage, 1 when the library's call fails and 0 on success.
        return 2;
    }
    QString error;
    const component::HRESULT hr = component::registerServer(library, unregister, &error);
    if (component::FAILED(hr)) {
        // The result prints as eight hex digits of its unsigned bits, so -2147221164 shows as
        // 0x80040154, followed by the reason registerServer gave.
        std::fprintf(stderr, "regsvr: %s failed (0x%08X) %s\n",
                     unregister ? "DllUnregisterServer" : "DllRegisterServer", unsigned(hr),
                     qPrintable(error));
        return 1;
    }
    // /s silences only this success line; failures still reach stderr.
    if (!silent)
        std::printf("regsvr: %s in %s succeeded.\n",
                    unregister ? "DllUnregisterServer" : "DllRegisterServer", qPrintable(library));
    return 0;
}

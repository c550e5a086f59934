#pragma once
// Module XML: reads one value out of an XML file (the event texts, the updater's settings file).
#include <QByteArray>
#include <QHash>
#include <QString>

#include <sys/types.h>

// The text of element <child> under element <node> under the document element of `file`,
// or "" when the file, the node or the child is missing or the file is not XML.
// The file is read anew on every call.
QString GetXMLValue(const QString &file, const QString &node, const QString &child);

// GetXMLValue for a file read many times (the event texts, once per event-log entry): the file
// is kept parsed while its identity and state (device, inode, size, modification and change
// times) stay the same, and read again on any change, so every call answers what GetXMLValue
// would. A file changed within the time stamps' resolution of its last reading is compared
// byte for byte, since a rewrite of the same size can leave all four as they were.
class KeptXmlFile
{
public:
    QString value(const QString &file, const QString &node, const QString &child);
    // How often the file was parsed (for tests).
    int parses() const { return m_parses; }

private:
    struct State
    {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        qint64 mtimeNs = 0, ctimeNs = 0;
        bool operator==(const State &) const = default;
    };
    bool load(const QString &file, const State &state);

    QString m_file;
    bool m_loaded = false;
    State m_state;
    qint64 m_readAtNs = 0; // the clock when the file was read
    QByteArray m_bytes;
    bool m_wellFormed = false;
    // For the first element of each name under the document element, the text of the first
    // element of each name under it.
    QHash<QString, QHash<QString, QString>> m_values;
    int m_parses = 0;
};

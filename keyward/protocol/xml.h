#pragma once
// Module XML: reads values out of an XML file (the event texts, the updater's settings file).
#include "platform/file_watch/file_watch.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <functional>

class QIODevice;
class QXmlStreamReader;

// The values of an XML document as GetXMLValue selects them: for the first element of each name
// under the document element (the node), the text of the first element of each name under it (the
// child), with the text of the elements inside it. A document that is not well-formed has none.
class XmlValues
{
public:
    // Which values to keep; an empty filter keeps them all.
    using Wanted = std::function<bool(QStringView node, QStringView child)>;
    // How many characters of each value to keep (0: not kept). A longer value is kept cut to
    // its bound and counts as `over`; nothing beyond the bound is held while it is read.
    using Bounds = std::function<qsizetype(QStringView node, QStringView child)>;

    // Reads the whole document (to the end, so a document broken after a value gives nothing).
    static XmlValues read(QIODevice &in, const Wanted &wanted = {});
    static XmlValues read(const QByteArray &bytes, const Wanted &wanted = {});
    static XmlValues readBounded(QIODevice &in, const Bounds &bounds);

    // "" when the node or the child is missing.
    QString value(const QString &node, const QString &child) const;
    // Whether the value was longer than its bound.
    bool over(const QString &node, const QString &child) const;

private:
    static XmlValues read(QXmlStreamReader &xml, const Bounds &bounds);
    static Bounds unbounded(const Wanted &wanted);

    QHash<QString, QHash<QString, QString>> m_values;
    QSet<QString> m_over; // node + '/' + child
};

// The text of element <child> under element <node> under the document element of `file`,
// or "" when the file, the node or the child is missing or the file is not XML.
// The file is read anew on every call.
QString GetXMLValue(const QString &file, const QString &node, const QString &child);

// GetXMLValue for a file read many times (the event texts, once per event-log entry): the file
// is kept parsed while its watch (FileWatch, stating it on every call) says it is unchanged, and
// read again otherwise, so every call answers what GetXMLValue would. A file read again is parsed
// again only when its text changed.
class KeptXmlFile
{
public:
    KeptXmlFile();
    QString value(const QString &file, const QString &node, const QString &child);
    // How often the file was parsed (for tests).
    int parses() const { return m_parses; }

private:
    FileWatch m_watch;
    QString m_file;
    bool m_loaded = false;
    QByteArray m_bytes;
    XmlValues m_values;
    int m_parses = 0;
};

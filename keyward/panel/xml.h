#pragma once
// Module XML: reads one value out of an XML file (the event texts, the updater's settings file).
#include <QString>

// The text of element <child> under element <node> under the document element of `file`,
// or "" when the file, the node or the child is missing or the file is not XML.
// The file is read anew on every call.
QString GetXMLValue(const QString &file, const QString &node, const QString &child);

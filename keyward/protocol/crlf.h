#pragma once
// CR LF: ends every line sent to and received from the panel (panelLine) and breaks the lines of
// the program's message texts.
#include <QString>

inline const QString CRLF = QStringLiteral("\r\n");

#pragma once
// A temporary program folder for one test: databases/, plugins/, removed at the end.
#include <QString>
#include <QTemporaryDir>

class TestProgramFolder
{
public:
    TestProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
};

/*
 * Creates empty databases and plugins folders inside the temporary directory, which QTemporaryDir
 * removes when the object is destroyed.
 */
#include "tests/support/program_folder.h"

#include <QDir>

TestProgramFolder::TestProgramFolder()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("databases"));
    QDir(m_dir.path()).mkpath(QStringLiteral("plugins"));
}

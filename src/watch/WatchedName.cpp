#include "watch/WatchedName.h"

#include <QStringList>

namespace watch
{

bool IsSkippedName(const QString &fileName)
{
    // Written by capture programs, browsers, copy tools and editors while a file is unfinished.
    static const QStringList kUnfinishedEndings = {".tmp",        ".temp", ".part",     ".partial",
                                                   ".crdownload", ".swp",  ".filepart", "~"};
    if (fileName.isEmpty() || fileName.startsWith('.') || fileName.startsWith("~$"))
        return true;
    for (const QString &ending : kUnfinishedEndings)
        if (fileName.endsWith(ending, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace watch

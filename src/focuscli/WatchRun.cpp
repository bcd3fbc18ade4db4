#include "focuscli/WatchRun.h"

#include "focuscli/FocusCommand.h"
#include "focuscli/StopSignal.h"
#include "watch/FolderWatcher.h"

#include <QDir>
#include <QEventLoop>
#include <QMetaObject>

namespace focuscli
{

int RunWatch(const QString &folder, const std::function<FileReport(const QString &)> &read,
             const std::function<void(const FileReport &)> &report,
             const std::function<void(const std::string &)> &say)
{
    // Paths keep the folder as the user wrote it, without a trailing separator.
    QString root = QDir::fromNativeSeparators(folder);
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    watch::FolderWatcher watcher(root);
    QEventLoop loop;
    QObject::connect(&watcher, &watch::FolderWatcher::fileComplete, &loop,
                     [&](const QString &path) { report(read(path)); });
    QObject::connect(&watcher, &watch::FolderWatcher::notice, &loop,
                     [&](const QString &message)
                     { say("sparvel-focus: " + message.toStdString()); });
    if (const QString problem = watcher.start(); !problem.isEmpty())
    {
        say("sparvel-focus: " + problem.toStdString());
        return kUnreadableOrBadUsage;
    }
    // The handler's thread only asks the loop to end; the loop's own thread ends it.
    StopSignal stop([&loop]
                    { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    say("sparvel-focus: watching " + root.toStdString() +
        " and the folders below it for new frames; Ctrl-C ends");
    loop.exec();
    return kAllRead;
}

} // namespace focuscli

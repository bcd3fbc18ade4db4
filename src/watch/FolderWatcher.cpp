#include "watch/FolderWatcher.h"

#include "watch/OpenWriters.h"
#include "watch/WatchedName.h"

#include <QDir>
#include <QFileInfo>

namespace watch
{

namespace
{

// A pending file is looked at this often while it may still grow; after a while, less often,
// so that a file a program keeps open (a log) costs next to nothing.
constexpr int kCheckMilliseconds = 100;
constexpr int kSlowCheckMilliseconds = 1000;
constexpr int kQuickChecks = 100;
// Where the system cannot tell whether a writer has the file open, its size must hold still
// this many checks in a row.
constexpr int kStableChecksWithoutWriterTest = 5;
// Below system limits on watches (Linux allows 8192 by default), and far above a night's
// dated folders.
constexpr std::size_t kMaxFolders = 4000;

} // namespace

FolderWatcher::FolderWatcher(QString root, QObject *parent)
    : QObject(parent), root_(std::move(root))
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString &folder) { scanFolder(folder, true); });
}

FolderWatcher::~FolderWatcher() = default;

QString FolderWatcher::start()
{
    const QFileInfo info(root_);
    if (!info.exists())
        return "there is no folder " + root_;
    if (!info.isDir())
        return root_ + " is not a folder";
    if (!info.isReadable())
        return "cannot read the folder " + root_;
    if (!watcher_.addPath(root_))
        return "the system does not let " + root_ + " be watched";
    folders_.insert(root_);
    scanFolder(root_, false);
    return {};
}

void FolderWatcher::addFolder(const QString &folder, bool contentIsNew)
{
    if (folders_.count(folder) || refused_.count(folder))
        return;
    if (folders_.size() >= kMaxFolders || !watcher_.addPath(folder))
    {
        refused_.insert(folder);
        emit notice("not watching " + folder +
                    ": the system refuses to watch it, or too many folders are watched");
        return;
    }
    folders_.insert(folder);
    // Files written into a new folder before its watch began are found here.
    scanFolder(folder, contentIsNew);
}

void FolderWatcher::scanFolder(const QString &folder, bool contentIsNew)
{
    const QDir dir(folder);
    if (!dir.exists())
    {
        watcher_.removePath(folder);
        folders_.erase(folder);
        forgetMissing(folder, {});
        return;
    }
    std::set<QString> present;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries)
    {
        if (IsSkippedName(entry.fileName()))
            continue;
        const QString path = dir.filePath(entry.fileName());
        if (entry.isDir() && !entry.isSymLink())
            addFolder(path, contentIsNew);
        else if (entry.isFile())
        {
            present.insert(path);
            consider(path, contentIsNew);
        }
    }
    forgetMissing(folder, present);
}

// A file gone from its folder is forgotten, so that one saved under its name later is new.
void FolderWatcher::forgetMissing(const QString &folder, const std::set<QString> &present)
{
    const QString prefix = folder + '/';
    for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.startsWith(prefix);)
    {
        const bool directlyInside = it->first.indexOf('/', prefix.size()) < 0;
        if (directlyInside && !present.count(it->first))
            it = files_.erase(it);
        else
            ++it;
    }
    for (auto it = folders_.lower_bound(prefix); it != folders_.end() && it->startsWith(prefix);)
    {
        if (!QFileInfo(*it).isDir())
        {
            watcher_.removePath(*it);
            const QString gone = *it + '/';
            for (auto file = files_.lower_bound(gone);
                 file != files_.end() && file->first.startsWith(gone);)
                file = files_.erase(file);
            it = folders_.erase(it);
        }
        else
            ++it;
    }
}

void FolderWatcher::consider(const QString &path, bool isNew)
{
    const Signature now = SignatureOf(path);
    auto known = files_.find(path);
    if (known == files_.end())
    {
        Entry entry;
        entry.seen = now;
        entry.complete = !isNew; // already there at the start: not a new frame
        known = files_.emplace(path, std::move(entry)).first;
        if (known->second.complete)
            return;
    }
    Entry &entry = known->second;
    if (entry.complete)
    {
        // The same name, a different file: saved over the old one or renamed onto it.
        if (now == entry.seen)
            return;
        entry.complete = false;
        entry.checks = 0;
        entry.looks = 0;
        entry.seen = now;
    }
    if (!entry.timer)
    {
        entry.timer = std::make_unique<QTimer>();
        entry.timer->setSingleShot(true);
        connect(entry.timer.get(), &QTimer::timeout, this, [this, path] { check(path); });
    }
    if (!entry.timer->isActive())
        entry.timer->start(kCheckMilliseconds);
}

void FolderWatcher::check(const QString &path)
{
    const auto known = files_.find(path);
    if (known == files_.end())
        return;
    Entry &entry = known->second;
    const Signature now = SignatureOf(path);
    if (now.size < 0)
    {
        // Gone before it was complete; the timer may not be deleted inside its own timeout.
        entry.timer.release()->deleteLater();
        files_.erase(known);
        return;
    }
    const bool still = now == entry.seen && now.size > 0;
    entry.checks = still ? entry.checks + 1 : 0;
    ++entry.looks;
    entry.seen = now;
    bool complete = false;
    if (still)
    {
        switch (OpenWriters(path))
        {
        case Writers::None:
            complete = true;
            break;
        case Writers::Some:
            break;
        case Writers::Unknown:
            complete = entry.checks >= kStableChecksWithoutWriterTest;
            break;
        }
    }
    if (!complete)
    {
        static_assert(kQuickChecks > kStableChecksWithoutWriterTest);
        entry.timer->start(entry.looks < kQuickChecks ? kCheckMilliseconds
                                                      : kSlowCheckMilliseconds);
        return;
    }
    entry.complete = true;
    entry.checks = 0;
    entry.looks = 0;
    // The timer may not be deleted inside its own timeout.
    entry.timer.release()->deleteLater();
    emit fileComplete(path);
}

FolderWatcher::Signature FolderWatcher::SignatureOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.size(), info.lastModified()};
}

} // namespace watch

#pragma once

#include "imagefiles/FrameHeader.h"
#include "reading/LiveReading.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>

namespace watch
{
class FolderWatcher;
}

namespace live
{

// One frame saved into the watched folder, as read: its file, what its header says and the
// reading (or, not captured, why the file could not be read).
struct FolderFrame
{
    QString path;
    imagefiles::FrameHeader header;
    reading::LiveReading live;
};

// Watches a folder on a thread of its own and reads each frame saved there once it is
// complete, so that a large frame never holds up the window.
class FolderReadingWorker : public QObject
{
    Q_OBJECT

  public:
    FolderReadingWorker();
    ~FolderReadingWorker() override;

    // Both on the worker's thread.
    void Watch(const QString &folder);
    void StopWatching();

  signals:
    void Watching(const QString &folder);
    void Problem(const QString &message);
    void FrameRead(const live::FolderFrame &frame);

  private:
    void Read(const QString &path);

    std::unique_ptr<watch::FolderWatcher> m_watcher;
};

// The line under the number for a frame from the folder: its name, what its header says.
QString FolderFrameWords(const FolderFrame &frame);

} // namespace live

Q_DECLARE_METATYPE(live::FolderFrame)

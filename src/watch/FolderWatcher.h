#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <set>

namespace watch
{

// Watches a folder and every folder below it, through the system's file notification, and
// tells of each file that appears there once it is complete: its size holds still and no
// program has it open for writing any more. A file renamed into place from a temporary name
// counts as appearing; hidden and temporary names are passed over. Each appearance is told
// once; files already there when the watch starts are left alone, but a folder that appears
// later is new with all it holds. Only a file waiting to be complete is looked at on a timer.
class FolderWatcher : public QObject
{
    Q_OBJECT

  public:
    explicit FolderWatcher(QString root, QObject *parent = nullptr);
    ~FolderWatcher() override;

    // Starts watching; the reason when the folder cannot be watched, else empty.
    QString start();
    QString root() const { return root_; }

  signals:
    // `path` is the root as given joined with the file's place below it.
    void fileComplete(const QString &path);
    // Something the user should know that does not stop the watch (a folder not watched).
    void notice(const QString &message);

  private:
    struct Signature
    {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Signature &) const = default;
    };
    struct Entry
    {
        Signature seen;
        bool complete = false;
        int checks = 0; // in a row with the size holding still
        int looks = 0;
        std::unique_ptr<QTimer> timer;
    };

    void addFolder(const QString &folder, bool contentIsNew);
    void scanFolder(const QString &folder, bool contentIsNew);
    void forgetMissing(const QString &folder, const std::set<QString> &present);
    void consider(const QString &path, bool isNew);
    void check(const QString &path);
    static Signature SignatureOf(const QString &path);

    QString root_;
    QFileSystemWatcher watcher_;
    std::set<QString> folders_;
    std::map<QString, Entry> files_;
    std::set<QString> refused_;
};

} // namespace watch

#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace live
{

// For a folder as the reading's source: the folder, Watch and Stop, what was read last, and
// the way to the "Night" window. Only widgets: it asks by its signals and shows what it is
// told. Shown only while "Folder" is the source.
class FolderSourcePanel : public QWidget
{
    Q_OBJECT

  public:
    explicit FolderSourcePanel(QWidget *parent = nullptr);

    QString Folder() const;
    void ShowWatching(bool watching);
    void ShowStatus(const QString &text, bool problem = false);
    void ShowLastFrame(const QString &text);
    void ShowNightSummary(const QString &text);

  signals:
    void WatchRequested(const QString &folder);
    void StopRequested();
    void NightRequested();

  private:
    void ChooseFolder();

    QLineEdit *m_folder = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_watch = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_night = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_lastFrame = nullptr;
    QLabel *m_nightSummary = nullptr;
};

} // namespace live

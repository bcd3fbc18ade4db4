#pragma once

#include "autofocus/AutofocusLoop.h"
#include "live/CameraRequests.h"

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace live
{

class AutofocusPlot;
class FieldPanel;

// For a camera on an INDI or Alpaca server as the reading's source: the server, the camera and
// the focuser it offers, exposing or listening, "Focus automatically" with its progress and
// plot, and Stop; shown only while a camera is chosen in SourceChoice(), which goes above the
// reading. Only widgets: it asks for work by its signals and shows what it is told.
class CameraSourcePanel : public QWidget
{
    Q_OBJECT

  public:
    enum class Activity
    {
        Idle,
        Connecting,
        Reading,
        Focusing,
    };

    explicit CameraSourcePanel(QWidget *parent = nullptr);

    QWidget *SourceChoice() const { return m_choice; }
    bool CameraChosen() const;
    bool ScreenChosen() const;
    // Shows "Folder" among the sources: files saved into a folder, read by another source.
    void OfferFolder();
    // The kind of server chosen; the devices listed are from the last one of that kind.
    devices::DeviceBackend Backend() const;
    DeviceChoice Devices() const;
    QString CameraLabel() const;
    std::optional<double> ExposureOrListen() const;
    CameraAutofocusRequest AutofocusSettings() const;

    void ShowDevices(const ServerDevices &offered);
    void ShowActivity(Activity activity);
    void ShowStatus(const QString &text, bool problem = false);
    void ShowFrame(const CameraReading &reading);
    // A frame read as a field, when the user asked for fields.
    void ShowField(const CameraField &field);
    void ShowStep(const autofocus::AutofocusProgress &progress);
    void ShowOutcome(const autofocus::AutofocusResult &result);
    void ShowAdvice(const QString &advice);
    // What is known of the chosen focuser's backlash, under the setting; empty: nothing.
    void ShowBacklashNote(const QString &note);
    // The chosen focuser's backlash key; empty: none.
    QString ChosenFocuser() const;

  signals:
    void SourceChosen(bool camera);
    void FolderChosen(bool chosen);
    void ConnectRequested(devices::DeviceBackend backend, const QString &server);
    void ReadingRequested(const live::CameraReadingRequest &request);
    void AutofocusRequested(const live::CameraAutofocusRequest &request);
    void StopRequested();
    void FocuserChosen(const QString &focuserKey); // empty: none

  private:
    QWidget *BuildSourceChoice();
    QWidget *BuildServerAndDevices();
    QWidget *BuildAutofocus();
    void UpdateEnabled();
    void ChooseSource(bool camera);
    static QString DefaultServer(devices::DeviceBackend backend);

    QRadioButton *m_screen = nullptr;
    QRadioButton *m_indi = nullptr;
    QRadioButton *m_alpaca = nullptr;
    QRadioButton *m_folder = nullptr;
    QWidget *m_choice = nullptr;
    QLineEdit *m_server = nullptr;
    QPushButton *m_connect = nullptr;
    QComboBox *m_cameras = nullptr;
    QComboBox *m_focusers = nullptr;
    QRadioButton *m_expose = nullptr;
    QRadioButton *m_listen = nullptr;
    QDoubleSpinBox *m_exposure = nullptr;
    QSpinBox *m_backlash = nullptr;
    QSpinBox *m_range = nullptr;
    QDoubleSpinBox *m_loopTolerance = nullptr;
    QPushButton *m_read = nullptr;
    QPushButton *m_focus = nullptr;
    QPushButton *m_stop = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_advice = nullptr;
    QLabel *m_backlashNote = nullptr;
    AutofocusPlot *m_plot = nullptr;
    QCheckBox *m_field = nullptr;
    FieldPanel *m_fieldPanel = nullptr;
    QString m_openServer; // the server the device lists came from
    devices::DeviceBackend m_shownBackend = devices::DeviceBackend::Indi; // the lists' kind
    Activity m_activity = Activity::Idle;
};

} // namespace live

#pragma once

#include "autofocus/AutofocusLoop.h"
#include "reading/IndiRequests.h"

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace reading
{

class AutofocusPlot;

// For an INDI camera as the reading's source: the server, the camera and the focuser it
// offers, exposing or listening, "Focus automatically" with its progress and plot, and Stop;
// shown only while the camera is chosen in SourceChoice(), which goes above the reading.
// Only widgets: it asks for work by its signals and shows what it is told.
class IndiSourcePanel : public QWidget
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

    explicit IndiSourcePanel(QWidget *parent = nullptr);

    QWidget *SourceChoice() const { return m_choice; }
    bool CameraChosen() const;
    IndiDeviceChoice Devices() const;
    std::optional<double> ExposureOrListen() const;
    IndiAutofocusRequest AutofocusSettings() const;

    void ShowDevices(const QString &server, const QStringList &cameras,
                     const QStringList &focusers);
    void ShowActivity(Activity activity);
    void ShowStatus(const QString &text, bool problem = false);
    void ShowFrame(const CameraReading &reading);
    void ShowStep(const autofocus::AutofocusProgress &progress);
    void ShowOutcome(const autofocus::AutofocusResult &result);
    void ShowAdvice(const QString &advice);
    // What is known of the chosen focuser's backlash, under the setting; empty: nothing.
    void ShowBacklashNote(const QString &note);
    QString ChosenFocuser() const;

  signals:
    void SourceChosen(bool camera);
    void ConnectRequested(const QString &server);
    void ReadingRequested(const reading::IndiReadingRequest &request);
    void AutofocusRequested(const reading::IndiAutofocusRequest &request);
    void StopRequested();
    void FocuserChosen(const QString &focuser); // empty: none

  private:
    QWidget *BuildSourceChoice();
    QWidget *BuildServerAndDevices();
    QWidget *BuildAutofocus();
    void UpdateEnabled();

    QRadioButton *m_screen = nullptr;
    QRadioButton *m_camera = nullptr;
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
    QString m_openServer; // the server the device lists came from
    Activity m_activity = Activity::Idle;
};

} // namespace reading

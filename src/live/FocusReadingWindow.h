#pragma once

#include "reading/LiveReading.h"
#include "reading/ReadingHistory.h"
#include "reading/ReadingSettings.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;

namespace live
{

class FocusPlot;
class FrameView;

// The "Focus Reading" window: the focus error in large digits, the mean of the last readings
// and the verdict, the last minute as a plot, the central spike's angle, and in plain words
// why there is no reading when there is none. Its controls edit `settings` (the mean's count,
// the tolerance, the view zoom, remembered between runs), and show what they hold.
class FocusReadingWindow : public QWidget
{
    Q_OBJECT

  public:
    explicit FocusReadingWindow(reading::ReadingSettings &settings, QWidget *parent = nullptr);
    ~FocusReadingWindow() override;

    // A reading just made; mean is over the last settings' MeanCount() readings.
    void Show(const reading::LiveReading &result, const reading::ReadingHistory &history,
              std::optional<double> mean);
    // No reading can be made at all in this session.
    void ShowCaptureImpossible(const QString &why);
    void ShowLog(const QString &path, const QString &error);

    // A further row of the window's own, below its controls (cues, other sources).
    void AddSection(QWidget *section);

    // A reading older than this is no longer shown as current.
    static constexpr int StaleAfterMs = 1000;

    // Other sources than the screen: the choice above the reading, their controls beside it
    // under the frame around the star (for a source whose readings carry it), and how old
    // their reading may grow (a camera's exposure takes seconds).
    void AddSourcePanel(QWidget *choice, QWidget *controls);
    // A further source's controls beside the first's, chosen in the same row (one shows).
    void AddSourceControls(QWidget *controls);
    // No reading yet from the source just chosen, and why.
    void ShowWaiting(const QString &why);
    void SetStaleAfterMs(int ms);
    // Sized to what it shows now (a source's panel shown or hidden), its right edge kept on
    // the screen.
    void FitOnScreen();
    // Whether the screen under the guide is what is read: another source's frames say nothing
    // of how the screen is captured, and their spikes' angle is not the screen's.
    void SetScreenRead(bool screen);

  signals:
    // The last reading has just grown too old to be shown as current (once per reading).
    void WentSilent(double seconds);
    void TurnGuideRequested(double phiCentral);
    void LogRequested(const QString &path); // empty: stop logging
    void Closed();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    QWidget *BuildReadout();
    QWidget *BuildControls();
    QWidget *BuildViewZoom(QWidget *parent);
    void ShowZoomSeen(const reading::LiveReading &result);
    void ShowSettings();
    void SetUnit(reading::ErrorUnit unit);
    void ShowNoNumber(const QString &status);
    void ShowVerdict(std::optional<double> mean);
    void CheckStale();
    void ChooseLogFile();

    reading::ReadingSettings &m_settings;
    int m_subscription = 0;
    QLabel *m_digits = nullptr;
    QLabel *m_unitLabel = nullptr;
    QLabel *m_mean = nullptr;
    QLabel *m_verdict = nullptr;
    QLabel *m_angles = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_method = nullptr;
    QLabel *m_zoomNote = nullptr;
    FrameView *m_frameView = nullptr; // beside another source's controls
    QWidget *m_zoomRow = nullptr;
    QSpinBox *m_zoom = nullptr;
    QLabel *m_zoomSeen = nullptr;
    QPushButton *m_useZoomSeen = nullptr;
    int m_zoomSeenPercent = 0;
    reading::ErrorUnit m_unit = reading::ErrorUnit::ScreenPixels;
    QLabel *m_log = nullptr;
    FocusPlot *m_plot = nullptr;
    QSpinBox *m_count = nullptr;
    QDoubleSpinBox *m_tolerance = nullptr;
    QPushButton *m_turn = nullptr;
    QPushButton *m_logButton = nullptr;
    QTimer m_staleCheck;
    QElapsedTimer m_sinceReading;
    double m_phiCentral = 0.0;
    bool m_logging = false;
    bool m_screenRead = true;
    bool m_captureImpossible = false;
    bool m_silenceSaid = false;
    QString m_whyCaptureImpossible;
    int m_staleAfterMs = StaleAfterMs;
    QHBoxLayout *m_sourceRow = nullptr;
};

} // namespace live

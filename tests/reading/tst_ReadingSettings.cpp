// What the live reading is judged by: kept to its ranges, and every real change told once.
#include "reading/ReadingSettings.h"

#include <QTest>
#include <cmath>
#include <vector>

using reading::ReadingSettings;
using reading::SettingChange;

class ReadingSettingsTest : public QObject
{
    Q_OBJECT

  private slots:
    void keptToTheirRanges_data();
    void keptToTheirRanges();
    void observersHearOfChangesOnly();
};

// Qt Test pairs this with keptToTheirRanges by its name and runs that test once per row. Each row
// sets an input beside the value that must be read back, for both the tolerance and the zoom.
void ReadingSettingsTest::keptToTheirRanges_data()
{
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<double>("keptTolerance");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("keptZoom");
    QTest::newRow("within") << 0.3 << 0.3 << 4.0 << 4.0;
    QTest::newRow("below") << 0.0 << ReadingSettings::MinTolerance << 0.01
                           << ReadingSettings::MinViewZoom;
    QTest::newRow("above") << 50.0 << ReadingSettings::MaxTolerance << 100.0
                           << ReadingSettings::MaxViewZoom;
    QTest::newRow("negative") << -0.2 << ReadingSettings::MinTolerance << -2.0
                              << ReadingSettings::MinViewZoom;
    // Neither value is clamped: an infinite zoom does not become the maximum as 100.0 does. The
    // expected 0.1 and 1.0 are what a fresh ReadingSettings starts with, so a changed default
    // needs a change here.
    QTest::newRow("not a number: kept as it was") << std::nan("") << 0.1 << HUGE_VAL << 1.0;
}

void ReadingSettingsTest::keptToTheirRanges()
{
    QFETCH(double, tolerance);
    QFETCH(double, keptTolerance);
    QFETCH(double, zoom);
    QFETCH(double, keptZoom);
    ReadingSettings settings;
    settings.SetTolerance(tolerance);
    settings.SetViewZoom(zoom);
    QCOMPARE(settings.Tolerance(), keptTolerance);
    QCOMPARE(settings.ViewZoom(), keptZoom);
}

void ReadingSettingsTest::observersHearOfChangesOnly()
{
    ReadingSettings settings;
    QCOMPARE(settings.Tolerance(), focus::DefaultTolerancePx);
    std::vector<SettingChange> heard;
    const int subscription = settings.Subscribe([&](SettingChange c) { heard.push_back(c); });
    settings.SetTolerance(settings.Tolerance());
    settings.SetMeanCount(settings.MeanCount());
    settings.SetMeanCount(0); // below the range: 1
    // Clamps to 1 again, which is already the value, so the observer hears nothing. The two calls
    // give one MeanCount entry.
    settings.SetMeanCount(-5);
    settings.SetViewZoom(2.0);
    settings.SetTolerance(0.25);
    QCOMPARE(settings.MeanCount(), ReadingSettings::MinMeanCount);
    // Compared without running an event loop, so observers must be called within the setter, in
    // the order of the calls.
    QCOMPARE(heard, (std::vector{SettingChange::MeanCount, SettingChange::ViewZoom,
                                 SettingChange::Tolerance}));
    settings.Unsubscribe(subscription);
    // 0.5 differs from the 0.25 set before, so a live subscription would have added a fourth
    // entry.
    settings.SetTolerance(0.5);
    QCOMPARE(heard.size(), std::size_t(3));
}

QTEST_APPLESS_MAIN(ReadingSettingsTest)
#include "tst_ReadingSettings.moc"

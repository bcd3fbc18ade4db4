#include "reading/LiveReadingJson.h"
#include "reading/StatusWords.h"

#include <QTest>

using reading::LiveReading;

// What the reading server publishes for a live reading: a number only when there is a
// reading, the reason otherwise, and the window's mean and verdict.
class LiveReadingJsonTest : public QObject
{
    Q_OBJECT

  private slots:
    void readingGivesItsNumbers();
    void noNumberWithoutReading_data();
    void noNumberWithoutReading();
    void verdictFollowsTheMean_data();
    void verdictFollowsTheMean();
    void unitSaysWhatThePixelsAre_data();
    void unitSaysWhatThePixelsAre();
};

namespace
{
LiveReading Read(double error, double sigma)
{
    LiveReading result;
    result.captured = true;
    result.reading.status = focus::ReadingStatus::Ok;
    result.reading.focusError = error;
    result.reading.focusErrorSigma = sigma;
    return result;
}
} // namespace

void LiveReadingJsonTest::readingGivesItsNumbers()
{
    const QJsonObject json = reading::LiveReadingJson(Read(-1.25, 0.05), -1.1, 10, 0.2);
    QCOMPARE(json["status"].toString(), QString("ok"));
    QCOMPARE(json["focus_error_px"].toDouble(), -1.25);
    QCOMPARE(json["focus_error_sigma_px"].toDouble(), 0.05);
    QCOMPARE(json["mean_px"].toDouble(), -1.1);
    QCOMPARE(json["mean_count"].toInt(), 10);
    QCOMPARE(json["verdict"].toString(), QString("out_of_focus"));
    // The spelling of the release before, kept for one more.
    QCOMPARE(json["verdict_text"].toString(), QString("out of focus"));
}

void LiveReadingJsonTest::noNumberWithoutReading_data()
{
    QTest::addColumn<bool>("captured");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("screen not read") << false << "unreadable"
                                     << "the screen could not be read";
    QTest::newRow("no star") << true << "no_star"
                             << "no star found";
}

void LiveReadingJsonTest::noNumberWithoutReading()
{
    QFETCH(bool, captured);
    QFETCH(QString, status);
    QFETCH(QString, message);
    // Numbers left over from a failed measurement must not leak out.
    LiveReading result = Read(3.0, 0.1);
    result.captured = captured;
    result.captureProblem = captured ? QString() : message;
    if (captured)
    {
        result.reading.status = focus::ReadingStatus::NoStar;
        result.reading.message = message.toStdString();
    }
    const QJsonObject json = reading::LiveReadingJson(result, std::nullopt, 10, 0.2);
    QCOMPARE(json["status"].toString(), status);
    QCOMPARE(json["message"].toString(), message);
    for (const char *field :
         {"focus_error_px", "focus_error_sigma_px", "mean_px", "verdict", "phi_central", "star_xy"})
        QVERIFY2(json[field].isNull(), field);
}

void LiveReadingJsonTest::verdictFollowsTheMean_data()
{
    QTest::addColumn<double>("mean");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("inside") << 0.1 << "in_focus";
    QTest::newRow("inside, negative") << -0.19 << "in_focus";
    QTest::newRow("on the edge") << 0.2 << "in_focus";
    QTest::newRow("outside") << 0.35 << "out_of_focus";
    QTest::newRow("outside, negative") << -0.5 << "out_of_focus";
}

void LiveReadingJsonTest::verdictFollowsTheMean()
{
    QFETCH(double, mean);
    QFETCH(QString, verdict);
    const QJsonObject json = reading::LiveReadingJson(Read(mean, 0.02), mean, 5, 0.2);
    QCOMPARE(json["verdict"].toString(), verdict);
}

// A screen reading is in screen pixels until the view zoom turns it into the camera's; a
// camera's is in its own. The numbers are in the unit named, the zoom beside them.
void LiveReadingJsonTest::unitSaysWhatThePixelsAre_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("error");
    QTest::addColumn<QJsonValue>("zoomField");
    using reading::ErrorUnit;
    QTest::newRow("screen at 100 %")
        << int(ErrorUnit::ScreenPixels) << 1.0 << "screen px" << 4.0 << QJsonValue(100);
    QTest::newRow("screen at 400 %")
        << int(ErrorUnit::ScreenPixels) << 4.0 << "camera px" << 1.0 << QJsonValue(400);
    QTest::newRow("screen at 50 %")
        << int(ErrorUnit::ScreenPixels) << 0.5 << "camera px" << 8.0 << QJsonValue(50);
    // The view zoom is the screen's: a camera's frame is never divided by it.
    QTest::newRow("camera") << int(ErrorUnit::CameraPixels) << 4.0 << "camera px" << 4.0
                            << QJsonValue(QJsonValue::Null);
}

void LiveReadingJsonTest::unitSaysWhatThePixelsAre()
{
    QFETCH(int, unit);
    QFETCH(double, zoom);
    QFETCH(QString, name);
    QFETCH(double, error);
    QFETCH(QJsonValue, zoomField);
    LiveReading result = Read(4.0, 0.2);
    result.unit = reading::ErrorUnit(unit);
    reading::ToCameraPixels(result, zoom);
    const QJsonObject json = reading::LiveReadingJson(result, error, 10, 0.2);
    QCOMPARE(json["unit"].toString(), name);
    QCOMPARE(json["focus_error_px"].toDouble(), error);
    QCOMPARE(json["focus_error_sigma_px"].toDouble(), 0.2 * error / 4.0);
    QCOMPARE(json["view_zoom_percent"], zoomField);
}

QTEST_APPLESS_MAIN(LiveReadingJsonTest)
#include "tst_LiveReadingJson.moc"

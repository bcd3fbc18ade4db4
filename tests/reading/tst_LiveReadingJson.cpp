#include "reading/LiveReadingJson.h"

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
    QCOMPARE(json["verdict"].toString(), QString("out of focus"));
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
    QTest::newRow("inside") << 0.1 << "in focus";
    QTest::newRow("inside, negative") << -0.19 << "in focus";
    QTest::newRow("outside") << 0.35 << "out of focus";
    QTest::newRow("outside, negative") << -0.5 << "out of focus";
}

void LiveReadingJsonTest::verdictFollowsTheMean()
{
    QFETCH(double, mean);
    QFETCH(QString, verdict);
    const QJsonObject json = reading::LiveReadingJson(Read(mean, 0.02), mean, 5, 0.2);
    QCOMPARE(json["verdict"].toString(), verdict);
}

QTEST_APPLESS_MAIN(LiveReadingJsonTest)
#include "tst_LiveReadingJson.moc"

#include "live/NightPlot.h"
#include "live/NightWindow.h"
#include "night/NightSeries.h"

#include <QImage>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <set>

// The "Night" window shows what the fit learned, each number with its sigma, and in words
// what it could not learn; its plot draws one point a frame in its filter's colour.
class NightWindowTest : public QObject
{
    Q_OBJECT

  private slots:
    void showsTheOffsetsAndDrift();
    void saysWhatIsUnknown();
};

namespace
{

// Two filters, 0.05 px a step, R 20 steps out of L, best focus -6 steps a degree.
std::vector<night::NightFrame> Night(bool withTemperature, bool focuserMoves)
{
    std::vector<night::NightFrame> frames;
    for (int i = 0; i < 24; ++i)
    {
        night::NightFrame frame;
        frame.label = "f" + std::to_string(i);
        frame.filter = i % 2 ? "R" : "L";
        frame.position = focuserMoves ? 1000.0 + 30.0 * (i / 8) : 1000.0;
        const double temperature = 8.0 - 0.25 * i;
        if (withTemperature)
            frame.temperature = temperature;
        const double best = 1000.0 + (i % 2 ? 20.0 : 0.0) - 6.0 * (temperature - 8.0);
        frame.focusErrorSigma = 0.02;
        // A small, fixed wobble about the truth, so that the fit has some scatter.
        frame.focusError = 0.05 * (frame.position - best) + 0.01 * std::sin(i * 1.7);
        frames.push_back(frame);
    }
    return frames;
}

QString Text(QWidget &window, const char *name)
{
    const auto *label = window.findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

} // namespace

void NightWindowTest::showsTheOffsetsAndDrift()
{
    live::NightWindow window;
    const night::NightFit fit = night::FitNight(Night(true, true));
    window.Show(fit);
    const auto *table = window.findChild<QTableWidget *>("nightFilters");
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QString("L"));
    QCOMPARE(table->item(0, 2)->text(), QString("0 (reference)"));
    QCOMPARE(table->item(1, 0)->text(), QString("R"));
    QCOMPARE(table->item(1, 1)->text(), QString("12"));
    // "20.0 ± 0.1": the offset as fitted, with its sigma.
    const QString offset = table->item(1, 2)->text();
    QVERIFY2(offset.startsWith("20.0 ± ") || offset.startsWith("19.9 ± ") ||
                 offset.startsWith("20.1 ± "),
             qPrintable(offset));
    QVERIFY2(Text(window, "nightDrift").contains("-6.0"), qPrintable(Text(window, "nightDrift")));
    QVERIFY(Text(window, "nightPxPerStep").contains("0.050"));

    // One point a frame, in two colours besides the axes and the line.
    auto *plot = window.findChild<live::NightPlot *>("nightPlot");
    QVERIFY(plot);
    plot->resize(420, 260);
    QImage image(plot->size(), QImage::Format_RGB32);
    plot->render(&image);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    QVERIFY(colours.count(QColor(90, 90, 90).rgb()) > 0);  // L
    QVERIFY(colours.count(QColor(200, 40, 40).rgb()) > 0); // R
}

void NightWindowTest::saysWhatIsUnknown()
{
    live::NightWindow window;
    window.Show(night::FitNight(Night(false, false)));
    QVERIFY2(Text(window, "nightPxPerStep").contains("unknown: each filter"),
             qPrintable(Text(window, "nightPxPerStep")));
    QVERIFY(Text(window, "nightDrift").contains("unknown"));
    const auto *table = window.findChild<QTableWidget *>("nightFilters");
    QCOMPARE(table->item(1, 2)->text(), QString("—"));
    QVERIFY(!table->item(1, 2)->toolTip().isEmpty());

    window.Show(night::FitNight({}));
    QVERIFY(Text(window, "nightSummary").contains("Nothing learned yet"));
}

QTEST_MAIN(NightWindowTest)
#include "tst_NightWindow.moc"

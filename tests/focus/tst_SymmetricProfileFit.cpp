#include "focus/SymmetricProfileFit.h"

#include <QTest>
#include <cmath>
#include <functional>

using focus::CrossSample;
using focus::SymmetricProfileFit;

namespace
{
using Profile = std::function<double(double)>;

constexpr double HalfWidth = 6.0;

// The pixels of one 6 px piece across a spike at `centre`, seen by columns whose pixel centres
// fall at different phases across it, less those within 1 px of `hole` (the centre line).
std::vector<CrossSample> Piece(const Profile &profile, double centre, double hole)
{
    std::vector<CrossSample> samples;
    for (int column = 0; column < 6; ++column)
        for (int k = -7; k <= 7; ++k)
        {
            const double offset = k + std::fmod(0.13 + 0.29 * column, 1.0) - 0.5;
            if (std::abs(offset) > HalfWidth || std::abs(offset - hole) <= 1.0)
                continue;
            samples.push_back({offset, profile(offset - centre)});
        }
    return samples;
}

double Gaussian(double x, double sigma)
{
    return 1000.0 * std::exp(-0.5 * x * x / (sigma * sigma));
}
} // namespace

class SymmetricProfileFitTest : public QObject
{
    Q_OBJECT

  private slots:
    void findsTheCentreOfAnySymmetricProfile_data();
    void findsTheCentreOfAnySymmetricProfile();
    void refusesAFlankWithoutItsMirrorImage();
    void tailImbalanceTakesTheHeavySide();
};

void SymmetricProfileFitTest::findsTheCentreOfAnySymmetricProfile_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("centre");
    QTest::addColumn<double>("hole");
    struct Row
    {
        int shape;
        double centre, hole;
    };
    const char *shapes[] = {"Gaussian", "heavy tails"};
    for (const Row &row : {Row{0, 0.3, 0.3}, Row{0, -0.4, 0.1}, Row{0, 0.2, 1.2}, Row{0, 0.0, -2.0},
                           Row{0, 1.1, 1.1}, Row{1, 0.3, 0.3}, Row{1, -0.4, 0.1}, Row{1, 0.0, -2.0},
                           Row{1, 1.1, 1.1}})
        QTest::addRow("%s at %+.1f, hole at %+.1f", shapes[row.shape], row.centre, row.hole)
            << row.shape << row.centre << row.hole;
}

// Noise-free pieces with the hole anywhere from the profile's middle to its flank: the centre
// is found for a Gaussian and for a profile with heavy tails alike, since only mirrored pixels
// are compared. (The spline does not follow shoulders much sharper than its knots are apart:
// a flat-topped profile, exp(-(x / 1.8)^4), with the hole on a shoulder was centred 0.6 px
// off.)
void SymmetricProfileFitTest::findsTheCentreOfAnySymmetricProfile()
{
    QFETCH(int, shape);
    QFETCH(double, centre);
    QFETCH(double, hole);
    const Profile profiles[] = {
        [](double x) { return Gaussian(x, 1.3); },
        [](double x) { return 1000.0 / (1.0 + x * x / 1.5); },
    };
    const auto fitted =
        SymmetricProfileFit(Piece(profiles[shape], centre, hole), HalfWidth, 1.0).fit();
    QVERIFY(fitted.ok);
    QVERIFY2(std::abs(fitted.centre - centre) <= 0.015,
             qPrintable(
                 QString("centre %1 sigma %2").arg(fitted.centre).arg(std::sqrt(fitted.variance))));
    QVERIFY(fitted.variance > 0.0);
}

// A spike about as narrow as the hole, the hole over one flank: the other flank has nothing to
// be matched with, and no centre is given.
void SymmetricProfileFitTest::refusesAFlankWithoutItsMirrorImage()
{
    const Profile narrow = [](double x)
    {
        return Gaussian(x, 0.5);
    };
    QVERIFY(!SymmetricProfileFit(Piece(narrow, 0.0, 1.0), HalfWidth, 1.0).fit().ok);
    QVERIFY(SymmetricProfileFit(Piece(narrow, 0.0, 3.5), HalfWidth, 1.0).fit().ok);
}

// A wide side part on one side leaves residuals in that side's tail that the symmetric profile
// cannot take up: the imbalance has that side's sign, and flips with it.
void SymmetricProfileFitTest::tailImbalanceTakesTheHeavySide()
{
    for (double side : {1.0, -1.0})
    {
        const Profile lopsided = [side](double x)
        {
            return 0.7 * Gaussian(x + side * 0.975, 1.3) + 0.15 * Gaussian(x - side * 2.3, 2.6);
        };
        const auto fitted = SymmetricProfileFit(Piece(lopsided, 0.0, -side), HalfWidth, 1.0).fit();
        QVERIFY(fitted.ok);
        QVERIFY(fitted.tailImbalance * side > 0.0);
    }
    const auto symmetric =
        SymmetricProfileFit(Piece([](double x) { return Gaussian(x, 1.3); }, 0.0, 0.2), HalfWidth,
                            1.0)
            .fit();
    QVERIFY(std::abs(symmetric.tailImbalance) < 1.0);
}

QTEST_APPLESS_MAIN(SymmetricProfileFitTest)
#include "tst_SymmetricProfileFit.moc"

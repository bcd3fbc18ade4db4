#include "autofocus/FocuserAdvice.h"

#include <QTest>

using autofocus::AdviceFor;
using autofocus::FittedFocusLine;
using autofocus::FocuserAdvice;

Q_DECLARE_METATYPE(FocuserAdvice::Direction)

class FocuserAdviceTest : public QObject
{
    Q_OBJECT

  private slots:
    void bringsTheReadingToZero_data();
    void bringsTheReadingToZero();
    void carriesTheSlopesUncertainty();
};

void FocuserAdviceTest::bringsTheReadingToZero_data()
{
    QTest::addColumn<double>("pxPerStep");
    QTest::addColumn<double>("focusError");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<FocuserAdvice::Direction>("direction");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("stepsSigma");

    using D = FocuserAdvice::Direction;
    // e grows outwards: a negative e is cured by moving out.
    QTest::newRow("rising line, e below zero")
        << 0.002 << -1.0 << 0.02 << 0.01 << D::Out << 500 << 10;
    QTest::newRow("rising line, e above zero")
        << 0.002 << 0.6 << 0.02 << 0.01 << D::In << 300 << 10;
    // The mask turned the other way round on the telescope: the same e, the other way.
    QTest::newRow("falling line, e below zero")
        << -0.002 << -1.0 << 0.02 << 0.01 << D::In << 500 << 10;
    QTest::newRow("falling line, e above zero")
        << -0.004 << 0.6 << 0.02 << 0.01 << D::Out << 150 << 5;
    // A move its own sigma covers is no advice to move.
    QTest::newRow("within the sigma") << 0.002 << 0.03 << 0.04 << 0.01 << D::Stay << 15 << 20;
    // Within the tolerance the user is told the focus is good, not to chase the last steps.
    QTest::newRow("within the tolerance") << 0.002 << 0.08 << 0.01 << 0.1 << D::Stay << 40 << 5;
    QTest::newRow("exactly zero") << 0.002 << 0.0 << 0.02 << 0.01 << D::Stay << 0 << 10;
}

void FocuserAdviceTest::bringsTheReadingToZero()
{
    QFETCH(double, pxPerStep);
    QFETCH(double, focusError);
    QFETCH(double, sigma);
    QFETCH(double, tolerance);
    FittedFocusLine line;
    line.pxPerStep = pxPerStep;
    line.zeroPosition = 50000;
    const FocuserAdvice advice = AdviceFor(focusError, sigma, line, tolerance);
    QTEST(advice.direction, "direction");
    QTEST(advice.steps, "steps");
    QTEST(advice.stepsSigma, "stepsSigma");
}

// A slope known to 10 % makes a long move uncertain by 10 %, whatever the reading's sigma.
void FocuserAdviceTest::carriesTheSlopesUncertainty()
{
    FittedFocusLine line;
    line.pxPerStep = 0.002;
    line.pxPerStepSigma = 0.0002;
    const FocuserAdvice advice = AdviceFor(-4.0, 0.0, line, 0.1);
    QCOMPARE(advice.direction, FocuserAdvice::Direction::Out);
    QCOMPARE(advice.steps, 2000);
    QCOMPARE(advice.stepsSigma, 200);
}

QTEST_GUILESS_MAIN(FocuserAdviceTest)
#include "tst_FocuserAdvice.moc"

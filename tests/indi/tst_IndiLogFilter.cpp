#include "devices/IndiLogFilter.h"

#include <QTest>

// libindi's lines about messages it could not place are kept off the terminal, each with the
// XML that follows it; everything else passes, in order, whole.
class IndiLogFilterTest : public QObject
{
    Q_OBJECT

  private slots:
    void filtered_data();
    void filtered();
};

namespace
{

QStringList Passed(const QStringList &lines)
{
    devices::IndiLogFilter filter;
    QStringList passed;
    for (const QString &line : lines)
        if (filter.pass(line.toStdString()))
            passed << line;
    return passed;
}

const QString kError = "Dispatch command error(-1): INDI: Could not find property CCD_BINNING "
                       "in CCD Simulator";

} // namespace

void IndiLogFilterTest::filtered_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("passed");
    const QStringList message{
        "<setNumberVector device=\"CCD Simulator\" name=\"CCD_BINNING\" state=\"Ok\">",
        "    <oneNumber name=\"HOR_BIN\">", "      1", "    </oneNumber>", "</setNumberVector>"};

    QTest::newRow("our own lines") << QStringList{"sparvel-mask-guide: serving", "a < b"}
                                   << QStringList{"sparvel-mask-guide: serving", "a < b"};
    QTest::newRow("an error and its message")
        << (QStringList{"before", kError} + message + QStringList{"after"})
        << QStringList{"before", "after"};
    QTest::newRow("once a second")
        << (QStringList{kError} + message + QStringList{kError} + message + QStringList{"after"})
        << QStringList{"after"};
    QTest::newRow("a message on one line")
        << QStringList{kError, "<delProperty device=\"CCD Simulator\"/>", "after"}
        << QStringList{"after"};
    QTest::newRow("closed on its own line")
        << QStringList{kError, "<message device=\"x\">text</message>", "after"}
        << QStringList{"after"};
    QTest::newRow("an error without its message")
        << QStringList{kError, "a line of ours"} << QStringList{"a line of ours"};
    // A closing tag of the same name deeper in is not the end; only the message's own is.
    QTest::newRow("nested alike") << (QStringList{kError, "<defTextVector device=\"a\">",
                                                  "  </defTextVector>", "</defTextVector>",
                                                  "after"})
                                  << QStringList{"after"};
}

void IndiLogFilterTest::filtered()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, passed);
    QCOMPARE(Passed(lines), passed);
}

QTEST_GUILESS_MAIN(IndiLogFilterTest)
#include "tst_IndiLogFilter.moc"

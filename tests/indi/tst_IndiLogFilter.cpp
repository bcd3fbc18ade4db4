#include "devices/IndiLogFilter.h"
#include "devices/ProtocolDetail.h"

#include <QProcess>
#include <QTest>
#include <cstdio>
#include <cstring>

// libindi's lines about messages it could not place are kept off the terminal, each with the
// XML that follows it; everything else passes, in order, whole.
class IndiLogFilterTest : public QObject
{
    Q_OBJECT

  private slots:
    void filtered_data();
    void filtered();
    void processStderr_data();
    void processStderr();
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

void IndiLogFilterTest::processStderr_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("quiet") << false;
    QTest::newRow("verbose") << true;
}

// The filter in place on a process's real standard error, as libindi writes to it: its
// complaints gone unless asked for, every other line there, the last ones written just before
// the process ends included.
void IndiLogFilterTest::processStderr()
{
    QFETCH(bool, verbose);
    if (!verbose && !devices::LibindiLogFilterable())
        QSKIP("this build passes the standard error on unfiltered (a sanitizer's reports must "
              "reach it whole)");
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {verbose ? "--write-stderr-verbose" : "--write-stderr"});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    QStringList expected{"ours before", "ours after", "the last words"};
    if (verbose)
        expected = QStringList{"ours before",
                               kError,
                               "<setNumberVector device=\"x\">",
                               "  <oneNumber name=\"y\">1</oneNumber>",
                               "</setNumberVector>",
                               "ours after",
                               "the last words"};
    QCOMPARE(lines, expected);
}

namespace
{

// The child's part: stderr filtered as a client's would be, then written as libindi does.
int WriteStderr(bool verbose)
{
    devices::ShowProtocolDetail(verbose);
    devices::FilterLibindiLog();
    std::fprintf(stderr, "ours before\n%s\n", kError.toLatin1().constData());
    std::fprintf(stderr, "<setNumberVector device=\"x\">\n  <oneNumber name=\"y\">1</oneNumber>\n"
                         "</setNumberVector>\nours after\n");
    std::fprintf(stderr, "the last words\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--write-stderr") == 0)
        return WriteStderr(false);
    if (argc == 2 && std::strcmp(argv[1], "--write-stderr-verbose") == 0)
        return WriteStderr(true);
    QCoreApplication application(argc, argv);
    IndiLogFilterTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_IndiLogFilter.moc"

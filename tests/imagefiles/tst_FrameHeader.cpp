#include "FitsFixture.h"
#include "imagefiles/FrameHeader.h"
#include "imagefiles/ImageFileLimits.h"
#include "imagefiles/ImageFileReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using imagefiles::FrameHeader;

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<std::string>)

// The header cards capture programs write, read through the FITS reader into what a frame's
// report shows; and values no sensor gives, left out.
class FrameHeaderTest : public QObject
{
    Q_OBJECT

  private slots:
    void suitesHeaders_data();
    void suitesHeaders();
    void cardsAsStored();
    void headerWithTooManyCardsIsCut();
    void malformedValuesLeftOut_data();
    void malformedValuesLeftOut();

  private:
    std::map<std::string, std::string> keywordsOf(const QStringList &cards);
    QTemporaryDir dir_;
    int files_ = 0;
};

namespace
{

const QStringList kImageCards = {"SIMPLE  =                    T", "BITPIX  =                   16",
                                 "NAXIS   =                    2", "NAXIS1  =                   16",
                                 "NAXIS2  =                   16"};
constexpr int kImageBytes = 2880; // 16 x 16 x 2 bytes, padded to a FITS block

} // namespace

std::map<std::string, std::string> FrameHeaderTest::keywordsOf(const QStringList &cards)
{
    const QString path = dir_.filePath(QString("frame%1.fits").arg(++files_));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(HandWrittenFits(kImageCards + cards, kImageBytes));
    file.close();
    const imagefiles::ImageFileResult result = imagefiles::ReadImageFile(path);
    if (!result.ok())
        qWarning("%s", result.error.c_str());
    return result.keywords;
}

void FrameHeaderTest::suitesHeaders_data()
{
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<std::optional<std::string>>("filter");
    QTest::addColumn<std::optional<double>>("position");
    QTest::addColumn<std::optional<double>>("temperature");
    QTest::addColumn<std::optional<double>>("exposure");
    QTest::addColumn<std::optional<std::string>>("date");

    // Both spellings at once, padded strings, comments with units.
    QTest::newRow("N.I.N.A.")
        << QStringList{"EXPOSURE=                120.0 / [s] Exposure duration",
                       "EXPTIME =                120.0 / [s] Exposure duration",
                       "DATE-OBS= '2027-01-04T22:10:05.123' / Time of observation (UTC)",
                       "FILTER  = 'Ha      '           / Active filter name",
                       "FOCNAME = 'EAF     '           / Focusing equipment name",
                       "FOCPOS  =                 5123 / [step] Focuser position",
                       "FOCUSPOS=                 5123 / [step] Focuser position",
                       "FOCTEMP =                 3.25 / [degC] Focuser temperature",
                       "FOCUSTEM=                 3.25 / [degC] Focuser temperature"}
        << std::optional<std::string>("Ha") << std::optional<double>(5123)
        << std::optional<double>(3.25) << std::optional<double>(120.0)
        << std::optional<std::string>("2027-01-04T22:10:05.123");
    QTest::newRow("KStars/Ekos")
        << QStringList{"EXPTIME =         6.000000E+01 / Total Exposure Time (s)",
                       "DATE-OBS= '2027-01-04T22:10:05.456' / UTC start date of observation",
                       "FILTER  = 'Red     '           / Filter",
                       "FOCUSPOS=                31000 / Focus position in steps",
                       "FOCUSTEM=   -4.100000000000E+00 / Focuser temperature in degrees C"}
        << std::optional<std::string>("Red") << std::optional<double>(31000)
        << std::optional<double>(-4.1) << std::optional<double>(60.0)
        << std::optional<std::string>("2027-01-04T22:10:05.456");
    QTest::newRow("MaxIm DL, SBIG's keywords")
        << QStringList{"DATE-OBS= '2027-01-04T22:10:05' / [ISO 8601] UTC date/time of exposure "
                       "start",
                       "EXPTIME =   3.00000000000000E+002 / [sec] Duration of exposure",
                       "FILTER  = 'Luminance'          / Filter used when taking image",
                       "FOCUSPOS=                 1234 / Focuser position in steps",
                       "FOCUSTEM=   1.50000000000000E+000 / Focuser temperature in deg C"}
        << std::optional<std::string>("Luminance") << std::optional<double>(1234)
        << std::optional<double>(1.5) << std::optional<double>(300.0)
        << std::optional<std::string>("2027-01-04T22:10:05");
    QTest::newRow("a date alone, Fortran exponent, quote in the filter's name")
        << QStringList{"DATE-OBS= '2027-01-04'", "EXPOSURE=               1.5D+1",
                       "FILTER  = 'O''III  '"}
        << std::optional<std::string>("O'III") << std::optional<double>() << std::optional<double>()
        << std::optional<double>(15.0) << std::optional<std::string>("2027-01-04");
    QTest::newRow("none of them") << QStringList{"OBJECT  = 'M 42    '"}
                                  << std::optional<std::string>() << std::optional<double>()
                                  << std::optional<double>() << std::optional<double>()
                                  << std::optional<std::string>();
}

void FrameHeaderTest::suitesHeaders()
{
    QFETCH(QStringList, cards);
    const FrameHeader header = imagefiles::ReadFrameHeader(keywordsOf(cards));
    QTEST(header.filter, "filter");
    QTEST(header.focuserPosition, "position");
    QFETCH(std::optional<double>, temperature);
    QCOMPARE(header.focuserTemperature.has_value(), temperature.has_value());
    if (temperature)
        QVERIFY(qFuzzyCompare(*header.focuserTemperature, *temperature));
    QTEST(header.exposureSeconds, "exposure");
    QTEST(header.dateObs, "date");
}

void FrameHeaderTest::cardsAsStored()
{
    const std::map<std::string, std::string> keywords =
        keywordsOf({"OBJECT  = '  M 42  '", "ccdtemp =                -10.0",
                    "COMMENT the camera was cold", "HISTORY dark subtracted",
                    "SWCREATE= 'It''s ours'", "OBJECT  = 'second'", "ROWORDER= 'TOP-DOWN'"});
    // Leading blanks in a string are significant in FITS; trailing ones are not.
    QCOMPARE(keywords.at("OBJECT"), std::string("  M 42"));
    QCOMPARE(keywords.at("SWCREATE"), std::string("It's ours"));
    QCOMPARE(keywords.at("NAXIS1"), std::string("16"));
    QCOMPARE(keywords.at("ROWORDER"), std::string("TOP-DOWN"));
    QVERIFY(keywords.count("COMMENT") == 0 && keywords.count("HISTORY") == 0);
}

void FrameHeaderTest::headerWithTooManyCardsIsCut()
{
    QStringList cards;
    for (int i = 0; i < imagefiles::kMaxHeaderKeywords + 500; ++i)
        cards << QString("K%1= %2").arg(i, 6, 10, QChar('0')).arg(i);
    const std::map<std::string, std::string> keywords = keywordsOf(cards);
    QVERIFY(!keywords.empty());
    QVERIFY(keywords.size() <= std::size_t(imagefiles::kMaxHeaderKeywords));
}

void FrameHeaderTest::malformedValuesLeftOut_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("value");
    for (const char *value : {"", "hot", "12 steps", "nan", "inf", "1e400"})
    {
        QTest::addRow("FOCPOS %s", value) << "FOCPOS" << value;
        QTest::addRow("FOCTEMP %s", value) << "FOCTEMP" << value;
        QTest::addRow("EXPTIME %s", value) << "EXPTIME" << value;
    }
    QTest::newRow("temperature of an absent sensor") << "FOCUSTEM"
                                                     << "-273.15";
    QTest::newRow("temperature out of range") << "FOCTEMP"
                                              << "999";
    QTest::newRow("position out of range") << "FOCUSPOS"
                                           << "1e12";
    QTest::newRow("negative exposure") << "EXPOSURE"
                                       << "-5";
    QTest::newRow("zero exposure") << "EXPTIME"
                                   << "0";
    QTest::newRow("blank filter") << "FILTER"
                                  << "   ";
    QTest::newRow("control characters in the filter") << "FILTER"
                                                      << "L\x01";
    QTest::newRow("filter name too long") << "FILTER" << QString(80, 'x');
    QTest::newRow("not a date") << "DATE-OBS"
                                << "yesterday";
    QTest::newRow("month 13") << "DATE-OBS"
                              << "2027-13-04T22:10:05";
}

void FrameHeaderTest::malformedValuesLeftOut()
{
    QFETCH(QString, keyword);
    QFETCH(QString, value);
    const FrameHeader header =
        imagefiles::ReadFrameHeader({{keyword.toStdString(), value.toStdString()}});
    QVERIFY(header.empty());
}

QTEST_GUILESS_MAIN(FrameHeaderTest)
#include "tst_FrameHeader.moc"

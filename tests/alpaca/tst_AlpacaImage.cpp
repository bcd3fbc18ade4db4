// Alpaca's two image forms decoded from small hand-built replies: every element type, the
// [x][y] order, colour to luminance, device errors, and hostile headers refused before any
// allocation.
#include "devices/AlpacaImage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cstring>
#include <limits>

using devices::AlpacaImage;
using devices::DecodedImage;
using devices::SensorSize;

namespace
{

constexpr SensorSize kSensor{16, 12};
constexpr int kWidth = 9;
constexpr int kHeight = 8;

// A value that tells x from y, so that a transposed array cannot pass.
double Expected(int x, int y)
{
    return 10.0 * x + y + 1;
}

void Append(QByteArray &bytes, const void *data, int size)
{
    bytes.append(static_cast<const char *>(data), size);
}

template <typename T> void AppendAs(QByteArray &bytes, double value)
{
    const T typed = static_cast<T>(value);
    Append(bytes, &typed, sizeof typed); // the test machines are little-endian, as the wire
}

QByteArray Header(std::array<std::int32_t, 11> fields)
{
    QByteArray bytes;
    for (std::int32_t field : fields)
        Append(bytes, &field, 4);
    return bytes;
}

QByteArray Elements(int type, int width, int height, int planes,
                    const std::function<double(int, int, int)> &value)
{
    QByteArray bytes;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            for (int p = 0; p < planes; ++p)
            {
                const double v = value(x, y, p);
                switch (type)
                {
                case 1:
                    AppendAs<std::int16_t>(bytes, v);
                    break;
                case 2:
                    AppendAs<std::int32_t>(bytes, v);
                    break;
                case 3:
                    AppendAs<double>(bytes, v);
                    break;
                case 4:
                    AppendAs<float>(bytes, v);
                    break;
                case 5:
                    AppendAs<std::uint64_t>(bytes, v);
                    break;
                case 6:
                    AppendAs<std::uint8_t>(bytes, v);
                    break;
                case 7:
                    AppendAs<std::int64_t>(bytes, v);
                    break;
                case 8:
                    AppendAs<std::uint16_t>(bytes, v);
                    break;
                case 9:
                    AppendAs<std::uint32_t>(bytes, v);
                    break;
                }
            }
    return bytes;
}

QByteArray ImageBytes(int type, int rank = 2, int width = kWidth, int height = kHeight,
                      int planes = 0)
{
    const int stored = rank == 3 ? planes : 1;
    return Header({1, 0, 7, 9, 44, type, type, rank, width, height, planes}) +
           Elements(type, width, height, stored,
                    [](int x, int y, int p) { return Expected(x, y) * (p + 1); });
}

QByteArray Json(const QJsonArray &columns, int rank = 2, int error = 0, const QString &message = {})
{
    QJsonObject object{{"Type", 2},
                       {"Rank", rank},
                       {"ErrorNumber", error},
                       {"ErrorMessage", message},
                       {"ClientTransactionID", 1},
                       {"ServerTransactionID", 2}};
    if (error == 0)
        object["Value"] = columns;
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonArray JsonColumns(int width, int height, int planes)
{
    QJsonArray columns;
    for (int x = 0; x < width; ++x)
    {
        QJsonArray column;
        for (int y = 0; y < height; ++y)
        {
            if (planes == 1)
                column.append(Expected(x, y));
            else
                column.append(QJsonArray{Expected(x, y), 2 * Expected(x, y), 3 * Expected(x, y)});
        }
        columns.append(column);
    }
    return columns;
}

void CheckPixels(const DecodedImage &decoded, double scale)
{
    QVERIFY2(decoded.ok(), decoded.problem.c_str());
    QCOMPARE(decoded.image.width, kWidth);
    QCOMPARE(decoded.image.height, kHeight);
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y)
            QCOMPARE(decoded.image.at(x, y), float(Expected(x, y) * scale));
}

// Rec. 709 luminance of (v, 2v, 3v).
constexpr double kColourScale = 0.2126 + 0.7152 * 2 + 0.0722 * 3;

} // namespace

class AlpacaImageTest : public QObject
{
    Q_OBJECT

  private slots:
    void everyElementType_data()
    {
        QTest::addColumn<int>("type");
        const char *names[] = {"",       "Int16", "Int32", "Double", "Single",
                               "UInt64", "Byte",  "Int64", "UInt16", "UInt32"};
        for (int type = 1; type <= 9; ++type)
            QTest::newRow(names[type]) << type;
    }
    void everyElementType()
    {
        QFETCH(int, type);
        CheckPixels(AlpacaImage::fromImageBytes(ImageBytes(type), kSensor), 1.0);
    }

    void signedAndLargeValuesKeepTheirSign()
    {
        const QByteArray reply =
            Header({1, 0, 0, 0, 44, 1, 1, 2, 8, 8, 0}) +
            Elements(1, 8, 8, 1, [](int x, int, int) { return x == 0 ? -300 : 32000; });
        const DecodedImage decoded = AlpacaImage::fromImageBytes(reply, kSensor);
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.image.at(0, 3), -300.0f);
        QCOMPARE(decoded.image.at(5, 3), 32000.0f);
    }

    void pixelsStartAtDataStart()
    {
        // A later header version may be longer: the pixels begin where DataStart says.
        QByteArray reply = Header({2, 0, 0, 0, 52, 8, 8, 2, kWidth, kHeight, 0});
        reply.append(QByteArray(8, '\x7f'));
        reply += Elements(8, kWidth, kHeight, 1, [](int x, int y, int) { return Expected(x, y); });
        CheckPixels(AlpacaImage::fromImageBytes(reply, kSensor), 1.0);
    }

    void colourBecomesLuminance()
    {
        CheckPixels(AlpacaImage::fromImageBytes(ImageBytes(8, 3, kWidth, kHeight, 3), kSensor),
                    kColourScale);
        CheckPixels(AlpacaImage::fromJson(Json(JsonColumns(kWidth, kHeight, 3), 3), kSensor),
                    kColourScale);
    }

    void jsonImageArray()
    {
        CheckPixels(AlpacaImage::fromJson(Json(JsonColumns(kWidth, kHeight, 1)), kSensor), 1.0);
    }

    void deviceErrorsCarryTheDevicesMessage()
    {
        QByteArray bytes = Header({1, 0x500, 0, 0, 44, 0, 0, 0, 0, 0, 0});
        bytes.append("the sensor read-out failed");
        const DecodedImage binary = AlpacaImage::fromImageBytes(bytes, kSensor);
        QCOMPARE(binary.deviceError, 0x500);
        QCOMPARE(binary.problem, std::string("the sensor read-out failed"));

        const DecodedImage json =
            AlpacaImage::fromJson(Json({}, 2, 0x40B, "no image is ready"), kSensor);
        QCOMPARE(json.deviceError, 0x40B);
        QCOMPARE(json.problem, std::string("no image is ready"));
    }

    void hostileImageBytesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("says");
        const QByteArray pixels = Elements(8, kWidth, kHeight, 1, [](int, int, int) { return 1; });
        auto header = [](int dataStart, int type, int rank, int d1, int d2, int d3)
        {
            return Header({1, 0, 0, 0, dataStart, type, type, rank, d1, d2, d3});
        };
        QTest::newRow("shorter than the header") << QByteArray(20, '\0') << "44-byte header";
        QTest::newRow("data start beyond the reply")
            << header(1 << 30, 8, 2, kWidth, kHeight, 0) + pixels << "puts the pixels at";
        QTest::newRow("data start inside the header")
            << header(12, 8, 2, kWidth, kHeight, 0) + pixels << "puts the pixels at";
        QTest::newRow("unknown element type")
            << header(44, 99, 2, kWidth, kHeight, 0) + pixels << "element type 99";
        QTest::newRow("element type Unknown")
            << header(44, 0, 2, kWidth, kHeight, 0) + pixels << "element type 0";
        QTest::newRow("rank 1") << header(44, 8, 1, kWidth, kHeight, 0) + pixels << "rank 1";
        QTest::newRow("wider than the sensor")
            << header(44, 8, 2, kSensor.width + 1, kHeight, 0) + pixels << "more than the camera";
        QTest::newRow("huge height")
            << header(44, 8, 2, kWidth, 0x7fffffff, 0) + pixels << "more than the camera";
        QTest::newRow("negative width") << header(44, 8, 2, -5, kHeight, 0) + pixels << "no pixels";
        QTest::newRow("two planes") << header(44, 8, 3, kWidth, kHeight, 2) + pixels << "planes";
        QTest::newRow("huge planes")
            << header(44, 8, 3, kWidth, kHeight, 0x7fffffff) + pixels << "planes";
        QTest::newRow("truncated body")
            << header(44, 8, 2, kWidth, kHeight, 0) + pixels.left(pixels.size() - 1)
            << "the reply holds";
        QTest::newRow("colour claims more than sent")
            << header(44, 8, 3, kWidth, kHeight, 3) + pixels << "the reply holds";
    }
    void hostileImageBytesAreRefused()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, says);
        const DecodedImage decoded = AlpacaImage::fromImageBytes(reply, kSensor);
        QVERIFY(!decoded.ok());
        QCOMPARE(decoded.deviceError, 0);
        QVERIFY2(decoded.image.pixels.empty(), "nothing is allocated for a refused image");
        QVERIFY2(QString::fromStdString(decoded.problem).contains(says), decoded.problem.c_str());
    }

    void hostileJsonIsRefused_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("says");
        QJsonArray ragged = JsonColumns(kWidth, kHeight, 1);
        ragged[3] = QJsonArray{1, 2, 3};
        QJsonArray text = JsonColumns(kWidth, kHeight, 1);
        text[2] = QJsonArray{"a", "b", "c", "d", "e", "f", "g", "h"};
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << "not JSON";
        QTest::newRow("no array") << Json({}) << "no image array";
        QTest::newRow("ragged") << Json(ragged) << "column 3";
        QTest::newRow("text pixels") << Json(text) << "column 2";
        QTest::newRow("wider than the sensor")
            << Json(JsonColumns(kSensor.width + 2, kHeight, 1)) << "more than the camera";
        QTest::newRow("rank 4") << Json(JsonColumns(kWidth, kHeight, 1), 4) << "rank 4";
        QTest::newRow("rank 3 without planes")
            << Json(JsonColumns(kWidth, kHeight, 1), 3) << "planes";
    }
    void hostileJsonIsRefused()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, says);
        const DecodedImage decoded = AlpacaImage::fromJson(reply, kSensor);
        QVERIFY(!decoded.ok());
        QVERIFY2(QString::fromStdString(decoded.problem).contains(says), decoded.problem.c_str());
    }

    void nonFinitePixelsAreSetAside()
    {
        const QByteArray reply =
            Header({1, 0, 0, 0, 44, 3, 3, 2, kWidth, kHeight, 0}) +
            Elements(3, kWidth, kHeight, 1,
                     [](int x, int y, int) { return x == 2 && y == 2 ? NAN : 5.0; });
        const DecodedImage decoded = AlpacaImage::fromImageBytes(reply, kSensor);
        QVERIFY2(decoded.ok(), decoded.problem.c_str());
        QVERIFY(decoded.image.ignored(2, 2));
        QVERIFY(std::isfinite(decoded.image.at(2, 2)));
    }

    // A camera may claim any sensor; the reply it may send stays within the largest frame the
    // reader takes (120 megapixels of three 8-byte planes), and the sums never overflow.
    void replyCapsStayBoundedForAnyClaimedSensor_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("real sensor") << 6248 << 4176;
        QTest::newRow("a billion square") << 1'000'000'000 << 1'000'000'000;
        QTest::newRow("int max") << std::numeric_limits<int>::max()
                                 << std::numeric_limits<int>::max();
        QTest::newRow("negative") << -5 << std::numeric_limits<int>::max();
    }
    void replyCapsStayBoundedForAnyClaimedSensor()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const SensorSize sensor{width, height};
        const std::int64_t pixels = std::min<std::int64_t>(
            std::int64_t(std::max(width, 0)) * std::max(height, 0), 120'000'000);
        QCOMPARE(AlpacaImage::largestImageBytes(sensor),
                 AlpacaImage::kHeaderBytes + pixels * 24 + 4096);
        QVERIFY(AlpacaImage::largestJson(sensor) >= pixels * 3 * 20);
        QVERIFY(AlpacaImage::largestJson(sensor) <= 120'000'000LL * 3 * 24 + 4096);
    }
};

QTEST_APPLESS_MAIN(AlpacaImageTest)
#include "tst_AlpacaImage.moc"

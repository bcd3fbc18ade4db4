#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <vector>

// Writes XISF files for the tests, as PixInsight and capture programs lay them out: the
// signature, the header's length, the XML header, then the data block right after it.
struct XisfImageLayout
{
    int width = 24;
    int height = 20;
    QString sampleFormat = "UInt16"; // UInt8/16/32/64, Int8/16/32, Float32/64
    int channels = 1;
    QString colorSpace = "Gray";
    bool planar = true;
    bool bigEndian = false;
    QString codec;                   // empty (none), zlib, lz4, lz4hc, zstd
    bool shuffle = false;            // byte shuffling before compression
    int subblocks = 1;               // compressed in this many separate streams
    QString location = "attachment"; // or inline (base64), embedded (base64), embedded-hex
    QString checksum;                // empty, sha1, sha256
    // Attributes of <Image> to add or replace ("" removes one); "@POS@" and "@SIZE@" in a
    // value stand for the block's real position and stored size.
    QMap<QString, QString> attributes;
    QString children; // XML inside <Image>: FITSKeyword and Property elements
};

// The bytes of one sample format, each value converted to it (rounded for integers).
QByteArray EncodeSamples(const QString &sampleFormat, const std::vector<double> &values,
                         bool bigEndian);

// A whole file. `samples` is channel after channel, each width x height row-major from the
// top row, in the type's range; the writer lays them out as the layout says.
QByteArray XisfFile(const XisfImageLayout &layout, const std::vector<double> &samples);

// The same file around a data block given as it is stored (for blocks no writer makes).
QByteArray XisfFileWithBlock(const XisfImageLayout &layout, const QByteArray &stored);

// Compresses with the codec as XISF stores it: zlib streams, LZ4 blocks, zstd frames.
QByteArray CompressBlock(const QString &codec, const QByteArray &plain);

#pragma once

// What every harness shares: the Qt application some parsers expect, the input split as a
// program's argv is, and a check that stops the run where a parser's promise is broken.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzinput
{

// Qt's image plugins and its locale-aware parsing look for an application object.
inline void StartQt()
{
    static int argc = 1;
    static char name[] = "sparvel-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application = new QCoreApplication(argc, argv);
    (void)application;
}

inline QByteArray Bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The bytes as the arguments after the program's name, one per NUL-separated piece, decoded
// as QCoreApplication decodes argv.
inline QStringList Arguments(const char *program, const std::uint8_t *data, std::size_t size)
{
    QStringList arguments{QString::fromLatin1(program)};
    const QByteArray bytes = Bytes(data, size);
    for (const QByteArray &piece : bytes.split('\0'))
        arguments.append(QString::fromLocal8Bit(piece));
    return arguments;
}

// A broken promise is a finding: the fuzzer keeps the input that shows it.
inline void Require(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

} // namespace fuzzinput

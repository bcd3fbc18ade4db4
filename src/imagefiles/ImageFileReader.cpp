#include "imagefiles/ImageFileReader.h"

#include "imagefiles/FitsFileReader.h"
#include "imagefiles/QtImageFileReader.h"
#include "imagefiles/XisfFileReader.h"

#include <QFile>
#include <QFileInfo>

namespace imagefiles
{

namespace
{

enum class Format
{
    Fits,
    Xisf,
    Other,
};

// Every FITS file starts with its SIMPLE card, every monolithic XISF file with its signature;
// a file named .fits or .xisf without it is not one.
Format FormatOf(QFile &file)
{
    const QByteArray start = file.read(9);
    if (start == "SIMPLE  =")
        return Format::Fits;
    if (start.startsWith(kXisfSignature))
        return Format::Xisf;
    return Format::Other;
}

} // namespace

ImageFileResult ReadImageFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ImageFileResult::Failure("no such file");
    if (info.isDir())
        return ImageFileResult::Failure("is a directory, not an image file");
    // A pipe or a device could block forever or never end.
    if (!info.isFile())
        return ImageFileResult::Failure("is not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ImageFileResult::Failure("cannot open: " + file.errorString().toStdString());
    if (file.size() == 0)
        return ImageFileResult::Failure("the file is empty");
    const Format format = FormatOf(file);
    file.close();
    switch (format)
    {
    case Format::Fits:
        return ReadFitsFile(path, info.size());
    case Format::Xisf:
        return ReadXisfFile(path, info.size());
    case Format::Other:
        break;
    }
    return ReadQtImageFile(path);
}

} // namespace imagefiles

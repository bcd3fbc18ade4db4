#include "imagefiles/ImageFileReader.h"

#include "imagefiles/FitsFileReader.h"
#include "imagefiles/QtImageFileReader.h"

#include <QFile>
#include <QFileInfo>

namespace imagefiles
{

namespace
{

// Every FITS file starts with this card; a file named .fits without it is not one.
bool StartsLikeFits(QFile &file)
{
    const QByteArray start = file.read(9);
    return start == "SIMPLE  =";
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
    const bool fits = StartsLikeFits(file);
    file.close();
    if (fits)
        return ReadFitsFile(path, info.size());
    return ReadQtImageFile(path);
}

} // namespace imagefiles

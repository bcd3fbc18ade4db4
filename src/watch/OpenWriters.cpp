#include "watch/OpenWriters.h"

#include <QFile>

#if defined(__linux__)
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace watch
{

#if defined(__linux__)

Writers OpenWriters(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Writers::Unknown;
    Writers writers = Writers::Unknown;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
    {
        writers = Writers::None;
        fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    else if (errno == EAGAIN)
    {
        writers = Writers::Some;
    }
    close(fd);
    return writers;
}

#elif defined(_WIN32)

Writers OpenWriters(const QString &path)
{
    const HANDLE file =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ, FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? Writers::Some : Writers::Unknown;
    CloseHandle(file);
    return Writers::None;
}

#else

Writers OpenWriters(const QString &)
{
    return Writers::Unknown;
}

#endif

} // namespace watch

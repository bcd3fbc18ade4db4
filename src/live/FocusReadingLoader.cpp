/*
 * Obtains the focus reading's object by one of two routes fixed at build time. Linked in, the
 * factory function is called directly; otherwise the paths are tried in order, the library is
 * loaded and the factory is looked up by name. Both routes hand the factory FocusReadingInterface
 * and take null as a mismatch of versions.
 */
#include "live/FocusReadingLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifdef SPARVEL_READING_LINKED
extern "C" SparvelFocusReadingCreate sparvel_focus_reading_create;
#endif

namespace live
{

#ifndef SPARVEL_READING_LINKED
QStringList FocusReadingModulePaths(const QString &executableDir)
{
    const QDir beside(executableDir);
    return {QDir::cleanPath(beside.filePath(QStringLiteral(SPARVEL_READING_MODULE_FILE))),
            QDir::cleanPath(beside.filePath(
                QStringLiteral(SPARVEL_READING_MODULE_DIR "/" SPARVEL_READING_MODULE_FILE)))};
}
#endif

result::Result<std::unique_ptr<FocusReadingModule>, LoadError>
LoadFocusReading(const QString &executableDir)
{
#ifdef SPARVEL_READING_LINKED
    // Linked into the executable, where a separate library would complicate the build.
    (void)executableDir;
    std::unique_ptr<FocusReadingModule> linked(sparvel_focus_reading_create(FocusReadingInterface));
    if (!linked)
        return LoadError{LoadFault::OtherVersion,
                         QStringLiteral("the focus reading does not match this program")};
    return linked;
#else
    const QStringList paths = FocusReadingModulePaths(executableDir);
    for (const QString &path : paths)
    {
        // Only a missing file moves the search on. The first file found decides the outcome, so a
        // broken module beside the executable is reported even when a good one lies in the library
        // folder.
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: its classes' code must outlast every object made from them.
        auto *library = new QLibrary(path);
        // Resolving loads the library first, so null covers both a file that will not load and one
        // without the entry point.
        auto *create = reinterpret_cast<SparvelFocusReadingCreate *>(
            library->resolve(SparvelFocusReadingCreateName));
        if (!create)
        {
            // Copied before the delete, because the error text goes with the library object.
            const QString why = library->errorString();
            delete library;
            return LoadError{
                LoadFault::CannotLoad,
                QStringLiteral("cannot load the focus reading from %1: %2").arg(path, why)};
        }
        std::unique_ptr<FocusReadingModule> module(create(FocusReadingInterface));
        if (!module)
            return LoadError{LoadFault::OtherVersion,
                             QStringLiteral("the focus reading in %1 was built for another "
                                            "version of this program")
                                 .arg(path)};
        return module;
    }
    return LoadError{LoadFault::NotInstalled,
                     QStringLiteral("the focus reading is not installed (looked for %1)")
                         .arg(paths.join(QStringLiteral(" and ")))};
#endif
}

} // namespace live

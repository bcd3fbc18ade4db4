#pragma once

#include <QString>

namespace watch
{

enum class Writers
{
    None,    // no program has the file open for writing
    Some,    // one still does
    Unknown, // the system cannot tell (a network share, or not the file's owner)
};

// Whether some program still has the file open for writing. Linux: a read lease is refused
// while a writer has the file open. Windows: opening it with reading shared only is refused
// while a writer has it open.
Writers OpenWriters(const QString &path);

} // namespace watch

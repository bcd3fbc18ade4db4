#pragma once

#include "focus/FocusImage.h"

#include <string>

namespace imagefiles
{

// A frame read from a file, or the reason it could not be read: one line, without the file's
// name, which the caller puts in front.
struct ImageFileResult
{
    focus::FocusImage image;
    std::string error;

    bool ok() const { return error.empty(); }
    static ImageFileResult Failure(std::string reason)
    {
        ImageFileResult result;
        result.error = std::move(reason);
        return result;
    }
};

} // namespace imagefiles

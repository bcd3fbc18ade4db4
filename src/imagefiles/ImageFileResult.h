#pragma once

#include "focus/FocusImage.h"

#include <map>
#include <string>

namespace imagefiles
{

// A frame read from a file, or the reason it could not be read: one line, without the file's
// name, which the caller puts in front.
struct ImageFileResult
{
    focus::FocusImage image;
    std::string error;
    // The header's keywords as the file stores them (FITS cards, or an XISF file's FITSKeyword
    // elements), upper-case name to value with quotes and trailing blanks removed; empty for
    // formats without a header. Callers pick what they understand (filter, focuser, temperature).
    std::map<std::string, std::string> keywords;

    bool ok() const { return error.empty(); }
    static ImageFileResult Failure(std::string reason)
    {
        ImageFileResult result;
        result.error = std::move(reason);
        return result;
    }
};

} // namespace imagefiles

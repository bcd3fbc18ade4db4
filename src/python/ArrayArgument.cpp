#include "python/ArrayArgument.h"

#include <bit>
#include <optional>
#include <string>

namespace py = pybind11;

namespace pysparvel
{

namespace
{

const char *const kTypesWanted = "uint8, uint16, int16, int32, float32 or float64";

std::optional<PixelType> TypeOf(char kind, py::ssize_t size)
{
    if (kind == 'u' && size == 1)
        return PixelType::UInt8;
    if (kind == 'u' && size == 2)
        return PixelType::UInt16;
    if (kind == 'i' && size == 2)
        return PixelType::Int16;
    if (kind == 'i' && size == 4)
        return PixelType::Int32;
    if (kind == 'f' && size == 4)
        return PixelType::Float32;
    if (kind == 'f' && size == 8)
        return PixelType::Float64;
    return std::nullopt;
}

// numpy writes '=' or '|' for this machine's order, '<' or '>' for a named one.
bool OtherByteOrder(char order)
{
    constexpr bool littleEndian = std::endian::native == std::endian::little;
    return littleEndian ? order == '>' : order == '<';
}

} // namespace

ArrayView ArrayArgument(const py::object &image)
{
    if (!py::isinstance<py::array>(image))
        throw py::type_error(std::string("the image must be a numpy array of ") + kTypesWanted +
                             " pixels; got " +
                             py::str(py::type::of(image).attr("__name__")).cast<std::string>());
    // A masked array's data holds whatever lies under the mask: read as it stands, the bad
    // pixels would count.
    if (py::module_::import("numpy").attr("ma").attr("isMaskedArray")(image).cast<bool>())
        throw py::type_error("a masked array's masked pixels would be read as they stand: give "
                             "image.filled(np.nan) for floating-point pixels, which are then "
                             "left out, or image.data");
    const auto array = py::reinterpret_borrow<py::array>(image);
    const py::dtype type = array.dtype();
    const std::optional<PixelType> pixel = TypeOf(type.kind(), type.itemsize());
    if (!pixel)
        throw py::type_error(std::string("the image's pixels must be ") + kTypesWanted + "; got " +
                             py::str(py::handle(type)).cast<std::string>());
    ArrayView view;
    view.data = static_cast<const unsigned char *>(array.data());
    view.type = *pixel;
    view.swapBytes = OtherByteOrder(type.byteorder());
    for (py::ssize_t axis = 0; axis < array.ndim(); ++axis)
    {
        view.shape.push_back(array.shape(axis));
        view.strides.push_back(array.strides(axis));
    }
    return view;
}

} // namespace pysparvel

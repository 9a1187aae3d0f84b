#pragma once
// SVGException: a model error of the SVG conversion (a bad transform
// argument count, an item index out of range). It carries a code: 0 for
// errors of the document model, 2 for errors of the package's own values.
// The document reader catches it and ends the conversion with a logged error.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace VectorGraphics
{
class SVGException : public std::runtime_error
{
public:
    static constexpr int32_t kDomError = 0;
    static constexpr int32_t kPackageError = 2;

    SVGException(int32_t code, const std::string& message) : std::runtime_error(message), m_Code(code) {}
    int32_t get_code() const { return m_Code; }

private:
    int32_t m_Code;
};
} // namespace VectorGraphics

/*
 * Encodes an RGBA image with libpng into a temporary file and renames it over the target once it
 * is complete. WritePngFile owns the file and its cleanup, while WriteRows owns the libpng
 * structures and turns libpng's error jumps into a false return with a message.
 */
#include "Platform/Shell/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
void OnPngError(png_structp png, png_const_charp message)
{
    std::string* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error != nullptr)
        *error = message;
    // libpng requires its error handler not to return; this jumps to the setjmp in WriteRows.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp)
{
}

// Kept apart from the caller's objects: libpng leaves by longjmp on error.
bool WriteRows(FILE* file, const uint8_t* rgba, uint32_t width, uint32_t height, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, &OnPngError, &OnPngWarning);
    if (png == nullptr)
    {
        error = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng could not start";
        return false;
    }
    std::vector<png_const_bytep> rows(height);
    // With a width of 3, row 2 starts at byte 24.
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = rgba + size_t(y) * width * 4;
    // The rows are built before this point, so a jump back skips no constructor or destructor and
    // the vector is freed by the normal return.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_rows(png, const_cast<png_bytepp>(rows.data()), height);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool WritePngFile(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height, std::string& error)
{
    if (rgba == nullptr || width == 0 || height == 0)
    {
        error = "an empty image";
        return false;
    }
    const std::string temporary = path + ".partial";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        error = std::strerror(errno);
        return false;
    }
    const bool written = WriteRows(file, rgba, width, height, error);
    // Closing flushes buffered data, so a full disk may show up only here; libpng's own message is
    // kept when the writing had already failed.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        if (written)
            error = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

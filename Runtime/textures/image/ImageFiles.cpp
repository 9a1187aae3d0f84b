/*
 * Decodes PNG and JPEG bytes from memory into a texture or an RGBA buffer, and encodes images as
 * PNG. A load picks its decoder from the first byte, reads the header, checks the claimed size
 * against the data and a pixel limit, and only then sizes the texture and decodes into it. Both
 * decoders pull their input through one read callback and hold their library state on the heap.
 * Library errors return by longjmp to a setjmp in the method at work. Images are stored bottom row
 * first, so decoding flips the rows and encoding walks them backwards.
 */
#include "Runtime/textures/image/ImageFiles.h"

#include <png.h>
#include <setjmp.h>
#include <stdio.h>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/image/Image.h"

namespace
{

// Pictures larger than any texture are refused by the libraries' own checks.
constexpr int kLargestPicture = Texture2D::kMaxTextureSize;

// A picture of more pixels than this would need hundreds of megabytes of
// texture memory on the device; such a header is damage or an attack.
constexpr uint64_t kMaxImagePixels = 8192ull * 8192ull;

// Reads from a block of memory.
struct MemoryImageReader
{
    // Points into the caller's bytes without owning them. The decoder keeps a pointer to the
    // reader itself, so both must last until Decode has returned.
    const uint8_t* data;
    size_t left;

    static size_t Read(void* user, void* destination, size_t count)
    {
        MemoryImageReader& reader = *static_cast<MemoryImageReader*>(user);
        // A read past the end is cut short, down to zero bytes, and is not an error here. The PNG
        // side turns a short count into a failure, while the JPEG side takes it as the end of the
        // picture.
        const size_t n = std::min(count, reader.left);
        if (n > 0)
            std::memcpy(destination, reader.data, n);
        reader.data += n;
        reader.left -= n;
        return n;
    }
};

typedef size_t (*ImageReadFunction)(void* user, void* destination, size_t count);

class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;
    // The reader must be stored before ReadHeader, which starts pulling bytes at once. Call this
    // once, then DataCanHoldPicture, then Decode.
    bool Start(void* user, ImageReadFunction read)
    {
        m_User = user;
        m_Read = read;
        ReadHeader();
        return !m_Failed;
    }
    virtual void ReadHeader() = 0;
    // The storage must hold GetHeight() rows of rowBytes each. The outcome is told only by
    // HasFailed, and a decoder is spent after one call because its library state is released.
    virtual void Decode(uint8_t* pixels, int rowBytes, bool flipRows, TextureFormat format) = 0;
    // Whether a file of size bytes can hold the picture its header claims:
    // a header is checked against the data before the texture is sized by it.
    virtual bool DataCanHoldPicture(size_t size) const = 0;

    bool HasFailed() const { return m_Failed; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

protected:
    // Clears the size so that a failed decoder reports an empty picture. It frees nothing; the
    // subclasses call their own DestroyState.
    void Fail()
    {
        m_Failed = true;
        m_Width = m_Height = 0;
    }

    bool m_Failed = false;
    int m_Width = 0;
    int m_Height = 0;
    void* m_User = nullptr;
    ImageReadFunction m_Read = nullptr;
};

// ---- PNG ---------------------------------------------------------------------------

class PngDecoder : public ImageDecoder
{
public:
    // Covers a decoder whose header was read but whose Decode never ran, as when the picture is
    // refused for its size.
    ~PngDecoder() override { DestroyState(); }

    void ReadHeader() override
    {
        m_Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &PngDecoder::OnError, &PngDecoder::OnWarning);
        if (m_Png == nullptr)
        {
            Fail();
            return;
        }
        m_Info = png_create_info_struct(m_Png);
        if (m_Info == nullptr)
        {
            DestroyState();
            Fail();
            return;
        }
        // An error in any libpng call below lands here with a nonzero value. The jump runs no
        // destructors, so code after this point must not rely on local objects that own memory.
        if (setjmp(png_jmpbuf(m_Png)))
        {
            DestroyState();
            Fail();
            return;
        }
        // Has to come before png_read_info, which checks the header's width and height against
        // these limits.
        png_set_user_limits(m_Png, kLargestPicture, kLargestPicture);
        png_set_read_fn(m_Png, this, &PngDecoder::OnRead);
        png_read_info(m_Png, m_Info);
        m_Width = int(png_get_image_width(m_Png, m_Info));
        m_Height = int(png_get_image_height(m_Png, m_Info));
        // Taken from the file's own layout before any conversion is requested: a 4-bit palette
        // picture counts 4, a 16-bit RGBA one 64.
        m_BitsPerPixel = int(png_get_channels(m_Png, m_Info)) * int(png_get_bit_depth(m_Png, m_Info));
    }

    bool DataCanHoldPicture(size_t size) const override
    {
        // The rows inflate to at least one filter byte per row plus the
        // packed samples, and deflate shrinks data at most about 1032 times.
        const uint64_t rows = uint64_t(m_Height) + (uint64_t(m_Width) * uint64_t(m_Height) * uint64_t(m_BitsPerPixel)) / 8;
        // A picture of 1000 x 1000 at 32 bits needs 1000 + 4000000 bytes of rows, and 4001000 /
        // 1032 is just under 3877, so a file below 3876 bytes is refused.
        return rows <= (uint64_t(size) + 1) * 1032;
    }

    void Decode(uint8_t* pixels, int rowBytes, bool flipRows, TextureFormat format) override
    {
        if (m_Failed || m_Png == nullptr)
            return;
        // The jump target set in ReadHeader died when that method returned, so it must be set
        // again before the next libpng call that can fail.
        if (setjmp(png_jmpbuf(m_Png)))
        {
            DestroyState();
            Fail();
            return;
        }
        // Read before the conversions below are applied, so the later tests see the file's own
        // colour type.
        const int colorType = png_get_color_type(m_Png, m_Info);
        const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
        if (format == kTexFormatBGRA32)
        {
            png_set_bgr(m_Png);
            if (!hasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
        }
        else if (format == kTexFormatARGB32)
        {
            // Alpha goes first in this layout: pictures without one get 0xFF in front of the
            // colours, and an existing alpha is moved there from the end.
            if (!hasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_BEFORE);
            png_set_swap_alpha(m_Png);
        }
        else if (format == kTexFormatRGBA32)
        {
            if (!hasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
        }
        else
        {
            // Only the three four-channel layouts are accepted; a request for RGB24 fails here,
            // though the JPEG decoder takes it.
            DestroyState();
            Fail();
            return;
        }
        // This and the calls down to png_set_gray_to_rgb bring every kind of PNG to 8-bit colour
        // samples: 16-bit ones are reduced, 1, 2 and 4-bit ones expanded, palettes looked up and
        // grey copied to three channels.
        png_set_strip_16(m_Png);
        png_set_packing(m_Png);
        // A chunk with a wrong checksum is used as it is, without a warning, so a bad checksum
        // alone does not fail the load from here on.
        png_set_crc_action(m_Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(m_Png);
        if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(m_Png, m_Info) < 8)
            png_set_expand_gray_1_2_4_to_8(m_Png);
        // Transparency given as a palette table or as one key colour becomes a real alpha channel.
        if (png_get_valid(m_Png, m_Info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(m_Png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(m_Png);
        double gamma = 0.0;
        // Only a picture that states its gamma is adjusted, for a display exponent of 2.0; the
        // others keep their sample values.
        if (png_get_gAMA(m_Png, m_Info, &gamma))
            png_set_gamma(m_Png, 2.0, gamma);
        const int passes = png_set_interlace_handling(m_Png);
        // Must follow every png_set call above: it applies them to m_Info, so that the row size
        // and channel count tested next describe the converted output and not the file.
        png_read_update_info(m_Png, m_Info);
        // Every row must land inside the picture's storage.
        if (png_get_rowbytes(m_Png, m_Info) > size_t(rowBytes) || png_get_channels(m_Png, m_Info) != 4)
        {
            DestroyState();
            Fail();
            return;
        }
        // Held in a member and taken with malloc because an error jump would skip the destructor
        // of a local vector; DestroyState frees it on every path.
        m_Rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(m_Height)));
        if (m_Rows == nullptr)
        {
            DestroyState();
            Fail();
            return;
        }
        // With flipRows and a height of 3, file row 0 goes to storage row 2 and row 2 to row 0.
        // The 64-bit product keeps large pictures from overflowing int.
        for (int y = 0; y < m_Height; ++y)
            m_Rows[y] = pixels + int64_t(rowBytes) * (flipRows ? m_Height - 1 - y : y);
        // An interlaced picture takes several passes, each filling in more pixels of the same
        // rows, so the storage must not be changed between them.
        for (int pass = 0; pass < passes; ++pass)
            png_read_rows(m_Png, m_Rows, nullptr, png_uint_32(m_Height));
        // Reads on to the end of the file, so an error in the trailing chunks still marks the
        // picture as failed even though its rows are already written.
        png_read_end(m_Png, m_Info);
        DestroyState();
    }

private:
    // May be called any number of times: the pointers are cleared, and the destructor runs it
    // again after every failure or finished Decode.
    void DestroyState()
    {
        if (m_Png != nullptr)
            png_destroy_read_struct(&m_Png, m_Info != nullptr ? &m_Info : nullptr, nullptr);
        m_Png = nullptr;
        m_Info = nullptr;
        std::free(m_Rows);
        m_Rows = nullptr;
    }

    static void OnRead(png_structp png, png_bytep destination, size_t count)
    {
        PngDecoder* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
        // libpng expects exactly the number of bytes it asked for. png_error does not return; it
        // goes through OnError to the latest setjmp.
        if (self->m_Read(self->m_User, destination, count) != count)
            png_error(png, "Read Error");
    }
    static void OnError(png_structp png, png_const_charp message)
    {
        PrintConsole("libpng error: %s\n", message);
        // The handler must not return to libpng, so it ends in a jump.
        png_longjmp(png, 1);
    }
    static void OnWarning(png_structp, png_const_charp) {}

    png_structp m_Png = nullptr;
    png_infop m_Info = nullptr;
    png_bytep* m_Rows = nullptr;
    int m_BitsPerPixel = 0;
};

// ---- JPEG --------------------------------------------------------------------------

constexpr size_t kJpegBufferSize = 65536;

// The standard part must stay the first member: OnError turns the library's pointer to it back
// into a pointer to the whole struct to find the jump buffer.
struct JpegErrorManager
{
    jpeg_error_mgr standard;
    jmp_buf jump;
};

struct JpegSource
{
    // Must stay first for the same reason, as FillInput and SkipInput cast info->src back to
    // JpegSource.
    jpeg_source_mgr manager;
    void* user;
    ImageReadFunction read;
    // The two extra bytes leave room for the end marker that FillInput adds after a short read;
    // that can follow up to 65535 bytes of data.
    JOCTET buffer[kJpegBufferSize + 2];
};

class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override { DestroyState(); }

    void ReadHeader() override
    {
        m_Info = static_cast<jpeg_decompress_struct*>(std::calloc(1, sizeof(jpeg_decompress_struct)));
        m_Errors = static_cast<JpegErrorManager*>(std::calloc(1, sizeof(JpegErrorManager)));
        m_Source = static_cast<JpegSource*>(std::calloc(1, sizeof(JpegSource)));
        if (m_Info == nullptr || m_Errors == nullptr || m_Source == nullptr)
        {
            DestroyState();
            Fail();
            return;
        }
        // The error handlers and the jump target are in place before jpeg_create_decompress,
        // because that call can already report an error.
        m_Info->err = jpeg_std_error(&m_Errors->standard);
        m_Errors->standard.error_exit = &JpegDecoder::OnError;
        m_Errors->standard.output_message = &JpegDecoder::OnMessage;
        if (setjmp(m_Errors->jump))
        {
            DestroyState();
            Fail();
            return;
        }
        jpeg_create_decompress(m_Info);
        // Tells DestroyState that the library has something to release. It stays false if creation
        // itself fails.
        m_Created = true;
        // Bounds the library's own working memory (progressive pictures).
        m_Info->mem->max_memory_to_use = 512l * 1024 * 1024;
        m_Source->user = m_User;
        m_Source->read = m_Read;
        m_Source->manager.init_source = &JpegDecoder::InitSource;
        m_Source->manager.fill_input_buffer = &JpegDecoder::FillInput;
        m_Source->manager.skip_input_data = &JpegDecoder::SkipInput;
        m_Source->manager.resync_to_restart = jpeg_resync_to_restart;
        m_Source->manager.term_source = &JpegDecoder::TermSource;
        m_Source->manager.bytes_in_buffer = 0;
        m_Source->manager.next_input_byte = nullptr;
        m_Info->src = &m_Source->manager;
        // Loads the first block by hand. InitSource is empty, so the library starts reading from
        // this block and does not discard it.
        FillInput(m_Info);
        if (jpeg_read_header(m_Info, TRUE) != JPEG_HEADER_OK || m_Info->image_height < 1 || m_Info->image_width > unsigned(kLargestPicture) ||
            m_Info->image_height > unsigned(kLargestPicture))
        {
            DestroyState();
            Fail();
            return;
        }
        m_Width = int(m_Info->image_width);
        m_Height = int(m_Info->image_height);
    }

    bool DataCanHoldPicture(size_t size) const override
    {
        // Entropy-coded data spends at least one bit on every 8 x 8 block it
        // codes, 512 pixels a byte; twice that leaves room for what a cut
        // file completes by itself.
        return uint64_t(m_Width) * uint64_t(m_Height) <= (uint64_t(size) + 64) * 1024;
    }

    void Decode(uint8_t* pixels, int rowBytes, bool flipRows, TextureFormat format) override
    {
        if (m_Failed || m_Info == nullptr)
            return;
        J_COLOR_SPACE space;
        int components;
        // The extended colour spaces of libjpeg-turbo make the library write the target's byte
        // order directly, with alpha at full, so no conversion pass follows.
        switch (format)
        {
            case kTexFormatRGB24: space = JCS_EXT_RGB; components = 3; break;
            case kTexFormatRGBA32: space = JCS_EXT_RGBA; components = 4; break;
            case kTexFormatARGB32: space = JCS_EXT_ARGB; components = 4; break;
            case kTexFormatBGR24: space = JCS_EXT_BGR; components = 3; break;
            case kTexFormatBGRA32: space = JCS_EXT_BGRA; components = 4; break;
            default:
                DestroyState();
                Fail();
                return;
        }
        if (setjmp(m_Errors->jump))
        {
            DestroyState();
            Fail();
            return;
        }
        m_Info->out_color_space = space;
        jpeg_start_decompress(m_Info);
        // The storage was sized from the header, so the output must have the same width, height
        // and channel count and each row must fit in rowBytes. A 100 pixel wide RGB24 row needs
        // 300 bytes.
        if (int(m_Info->output_width) != m_Width || int(m_Info->output_height) != m_Height || m_Info->output_components != components ||
            int64_t(m_Width) * components > rowBytes)
        {
            DestroyState();
            Fail();
            return;
        }
        // Decodes one row per call. The library advances output_scanline, which therefore gives
        // both the loop's progress and the row's place in storage.
        while (m_Info->output_scanline < m_Info->output_height)
        {
            const int y = int(m_Info->output_scanline);
            JSAMPROW row = pixels + int64_t(rowBytes) * (flipRows ? m_Height - 1 - y : y);
            if (jpeg_read_scanlines(m_Info, &row, 1) != 1)
                break;
        }
        // If the loop stopped early, libjpeg raises an error here, which jumps back to the setjmp
        // above and marks the picture as failed.
        jpeg_finish_decompress(m_Info);
        DestroyState();
    }

private:
    void DestroyState()
    {
        // The library's state goes first, while the error manager and source that m_Info points to
        // still exist. Clearing the pointers afterwards makes a second call harmless.
        if (m_Created && m_Info != nullptr)
            jpeg_destroy_decompress(m_Info);
        m_Created = false;
        std::free(m_Info);
        std::free(m_Errors);
        std::free(m_Source);
        m_Info = nullptr;
        m_Errors = nullptr;
        m_Source = nullptr;
    }

    static void OnError(j_common_ptr info)
    {
        (*info->err->output_message)(info);
        // libjpeg requires error_exit not to return. The message is printed first, while the
        // library's error state is intact.
        longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
    }
    static void OnMessage(j_common_ptr info)
    {
        char text[JMSG_LENGTH_MAX];
        (*info->err->format_message)(info, text);
        PrintConsole("libjpeg: %s\n", text);
    }
    static void InitSource(j_decompress_ptr) {}
    static void TermSource(j_decompress_ptr) {}
    // Always delivers at least two bytes, so the library never has to suspend. A file of 100000
    // bytes comes as 65536, then 34464 plus the marker, and any later call yields the marker
    // alone.
    static boolean FillInput(j_decompress_ptr info)
    {
        JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
        size_t n = source->read(source->user, source->buffer, kJpegBufferSize);
        if (n < kJpegBufferSize)
        {
            // A short file ends with an end-of-image marker, so the library
            // completes the picture instead of waiting for more data.
            source->buffer[n++] = 0xFF;
            source->buffer[n++] = JPEG_EOI;
        }
        source->manager.next_input_byte = source->buffer;
        source->manager.bytes_in_buffer = n;
        return TRUE;
    }
    static void SkipInput(j_decompress_ptr info, long count)
    {
        if (count <= 0)
            return;
        JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
        // A skip may run past the buffer: with 100 bytes left and 250 to skip, the rest of the
        // buffer is used up, a new block is read and 150 bytes of it are passed over. At the end
        // of the data each refill still gives two bytes, so the loop ends.
        while (size_t(count) > source->manager.bytes_in_buffer)
        {
            count -= long(source->manager.bytes_in_buffer);
            FillInput(info);
        }
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= size_t(count);
    }

    jpeg_decompress_struct* m_Info = nullptr;
    JpegErrorManager* m_Errors = nullptr;
    JpegSource* m_Source = nullptr;
    bool m_Created = false;
};

bool DecodeInto(Texture2D& texture, ImageDecoder& decoder, const uint8_t* data, size_t size, TextureFormat target)
{
    MemoryImageReader reader{data, size};
    if (!decoder.Start(&reader, &MemoryImageReader::Read))
        return false;
    const int width = decoder.GetWidth(), height = decoder.GetHeight();
    if (!decoder.DataCanHoldPicture(size))
    {
        ErrorString(Format("Image of %dx%d pixels is refused: its %zu bytes of data cannot hold that many pixels", width, height, size));
        return false;
    }
    // Exactly 8192 x 8192 pixels still pass. The product is taken in 64 bits so that it cannot
    // wrap before the comparison.
    if (uint64_t(width) * uint64_t(height) > kMaxImagePixels)
    {
        ErrorString(Format("Image of %dx%d pixels is refused: an image may have at most %llu pixels", width, height,
                           static_cast<unsigned long long>(kMaxImagePixels)));
        return false;
    }
    ImageRef image;
    // From here on the texture's former pixels may be gone, even if Decode fails later, so a
    // caller must be ready to replace them.
    if (!PrepareTextureForImage(texture, target, decoder.GetWidth(), decoder.GetHeight(), false, image))
        return false;
    decoder.Decode(image.GetImageData(), image.GetRowBytes(), true, target);
    return !decoder.HasFailed();
}

// ---- PNG writing ---------------------------------------------------------------------

struct PngOutput
{
    dynamic_array<uint8_t>* output;
    bool failed;
};

void WritePngData(png_structp png, png_bytep data, size_t length)
{
    PngOutput& out = *static_cast<PngOutput*>(png_get_io_ptr(png));
    dynamic_array<uint8_t>& bytes = *out.output;
    const size_t needed = bytes.size() + length;
    // Grows by at least half the capacity so that many small writes do not each reallocate: with
    // 4096 bytes full and 4 more to add, it reserves 6144, not 4100.
    if (needed > bytes.capacity() && !bytes.reserve(std::max(needed, bytes.capacity() + bytes.capacity() / 2)))
    {
        out.failed = true;
        // Does not return, so the copy below runs only when the room was obtained.
        png_error(png, "Write Error");
    }
    const size_t at = bytes.size();
    if (!bytes.resize_initialized(needed))
    {
        out.failed = true;
        png_error(png, "Write Error");
    }
    std::memcpy(bytes.data() + at, data, length);
}

void FlushPngData(png_structp) {}

void OnPngWriteError(png_structp png, png_const_charp message)
{
    PrintConsole("libpng error: %s\n", message);
    png_longjmp(png, 1);
}

void OnPngWriteWarning(png_structp, png_const_charp) {}

// Rows must already be 8-bit RGBA or RGB to match alpha, since they go to libpng unconverted. On
// failure the bytes appended so far stay in output.
bool EncodePng(const ImageRef& image, bool alpha, dynamic_array<uint8_t>& output)
{
    PngOutput out{&output, false};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnPngWriteError, &OnPngWriteWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &WritePngData, &FlushPngData);
    // Level 1 is zlib's fastest setting and gives larger files than the default.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG wants the top row first, and storage keeps it last, so the rows are written from the
    // highest index down.
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !out.failed;
}
} // namespace

// Holds 8 x 8 pixels of three bytes, 192 in all. LoadImageIntoTexture copies it whole into an 8 x
// 8 RGB24 texture, so the size and format there must change together with it.
const uint8_t kPlaceholderImage[192] = {
#define W 255, 255, 255
#define R 255, 0, 0
    W, W, W, R, R, W, W, W,
    W, W, W, R, R, W, W, W,
    W, W, W, W, W, W, W, W,
    W, W, W, R, R, W, W, W,
    W, W, W, W, R, R, W, W,
    W, R, R, W, W, R, R, W,
    W, R, R, W, W, R, R, W,
    W, W, R, R, R, R, W, W,
#undef W
#undef R
};

// Leaves the texture with storage of exactly this size and format, keeping what it has when both
// already match. A texture that was created with mip maps or has them now keeps that property.
bool PrepareTextureForImage(Texture2D& texture, TextureFormat format, int width, int height, bool, ImageRef& image)
{
    const bool mips = (texture.GetCreationFlags() & Texture2D::kMipMapsFlag) != 0 || texture.HasMipMap();
    const int flags = (mips ? Texture2D::kMipMapsFlag : 0) | Texture2D::kDontInitializeFlag;
    const SharedTextureData* data = texture.GetTextureData();
    if (data != nullptr && data->HasStorage() && texture.GetDataWidth() == width && texture.GetDataHeight() == height)
    {
        if (data->GetFormat() != format && !texture.InitTexture(width, height, format, flags, 1, -1, nullptr))
            return false;
    }
    else if (!texture.InitTexture(width, height, format, flags, 1, -1, nullptr))
    {
        return false;
    }
    return texture.GetImageReference(image, 0, 0);
}

bool DecodePNGImage(const uint8_t* data, size_t size, dynamic_array<uint8_t>& rgba, int& width, int& height)
{
    width = height = 0;
    // Every PNG signature begins with byte 0x89, so other data is turned away before a decoder is
    // set up.
    if (data == nullptr || size == 0 || data[0] != 0x89)
        return false;
    PngDecoder decoder;
    MemoryImageReader reader{data, size};
    if (!decoder.Start(&reader, &MemoryImageReader::Read))
        return false;
    const int w = decoder.GetWidth(), h = decoder.GetHeight();
    if (!decoder.DataCanHoldPicture(size) || uint64_t(w) * uint64_t(h) > kMaxImagePixels)
    {
        ErrorString(Format("Image of %dx%d pixels is refused: its %zu bytes of data cannot hold it or it has more than %llu pixels", w, h, size,
                           static_cast<unsigned long long>(kMaxImagePixels)));
        return false;
    }
    // The pixel limit checked above keeps this product at or below 8192 * 8192 * 4 = 268435456
    // bytes.
    if (!rgba.resize_uninitialized(size_t(w) * size_t(h) * 4))
        return false;
    decoder.Decode(rgba.data(), w * 4, true, kTexFormatRGBA32);
    if (decoder.HasFailed())
        return false;
    // The size is set last, so any failure leaves width and height at 0 even though rgba may
    // already have been resized.
    width = w;
    height = h;
    return true;
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool, bool markNonReadable)
{
    texture.UnshareTextureData();
    bool decoded = false;
    if (data != nullptr && size > 0)
    {
        // JPEG files start with 0xFF and PNG files with 0x89. Any other first byte, like empty or
        // null data, leaves decoded false and leads to the placeholder.
        if (data[0] == 0xFF)
        {
            JpegDecoder decoder;
            decoded = DecodeInto(texture, decoder, data, size, kTexFormatRGB24);
        }
        else if (data[0] == 0x89)
        {
            PngDecoder decoder;
            decoded = DecodeInto(texture, decoder, data, size, kTexFormatARGB32);
        }
    }
    if (!decoded)
    {
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, nullptr))
            return false;
        texture.UnshareTextureData();
        if (SharedTextureData* pixels = texture.GetTextureData(); pixels != nullptr && pixels->HasStorage())
            std::memcpy(pixels->GetData(), kPlaceholderImage, sizeof(kPlaceholderImage));
    }
    const TextureFormat format = texture.GetTextureFormat();
    if (format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5)
        return false;
    // Applies to the placeholder too, so a failed load can also leave the texture marked as not
    // readable.
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetNoReload(true);
    }
    // The placeholder keeps the texture usable, but the load did not happen.
    return decoded;
}

bool LoadImageAndUpload(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    if (!LoadImageIntoTexture(texture, data, size, compress, markNonReadable))
        return false;
    texture.ApplyWithMipMaps();
    return true;
}

// Appends to output and keeps what it already holds. Formats with alpha are written as RGBA, the
// rest as RGB.
bool ConvertImageToPNGBuffer(const ImageRef& image, dynamic_array<uint8_t>& output)
{
    if (!image.HasPixels())
        return false;
    const bool alpha = HasAlphaTextureFormat(image.GetFormat());
    const TextureFormat encoded = alpha ? kTexFormatRGBA32 : kTexFormatRGB24;
    output.reserve(output.size() + 4096);
    const size_t before = output.size();
    bool written;
    // The image is encoded in place only if its bytes already have the PNG's layout and its rows
    // are long enough; otherwise it goes through a converted copy of the same size.
    if (image.GetFormat() == encoded && image.GetRowBytes() >= image.GetWidth() * GetBytesPerPixel(encoded))
    {
        written = EncodePng(image, alpha, output);
    }
    else
    {
        Image converted;
        converted.SetImage(image.GetWidth(), image.GetHeight(), encoded, true);
        if (!converted.HasPixels())
            return false;
        converted.BlitImage(image, kBlitCopy);
        written = EncodePng(converted, alpha, output);
    }
    // Compares with the size before encoding, as the caller's earlier bytes would otherwise pass
    // for a result.
    return written && output.size() > before;
}

bool ConvertImageToPNGFile(const ImageRef& image, const std::string& path)
{
    // The whole PNG is built in memory first, so a failed encoding returns before the file is
    // touched.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!ConvertImageToPNGBuffer(image, bytes))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}

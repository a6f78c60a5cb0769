/*
 * Tests Image decoding, encoding, creation from cairo surfaces and cropping. The pictures are
 * built in the test itself: quadrants draws one through Context, encodeWithPixbuf re-encodes its
 * PNG as JPEG, gif writes GIF bytes by hand, and pngHeaderOnly writes a PNG that stops after its
 * header. Results are checked pixel by pixel with a colour tolerance, and refusals by their error
 * domain and code.
 */
#include "platform/graphics/Image.h"
#include "platform/graphics/Context.h"

#include "PixelTesting.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gfx {
namespace {

using testing_support::colorNear;
using testing_support::isClear;

// Four quadrants: red, green / blue, half-transparent white.
std::shared_ptr<Image> quadrants(int w, int h) {
    // The image is w × h pixels at scale 1; odd sizes split at a fractional half, so edge pixels
    // may blend two quadrants.
    return Image::render(Size(w, h), 1, [&](Context& c) {
        const double hw = w / 2.0, hh = h / 2.0;
        c.setFillColor(Color::red());
        c.fillRect(Rect(0, 0, hw, hh));
        c.setFillColor(Color::green());
        c.fillRect(Rect(hw, 0, hw, hh));
        c.setFillColor(Color::blue());
        c.fillRect(Rect(0, hh, hw, hh));
        c.setFillColor(Color(1, 1, 1, 0.5));
        c.fillRect(Rect(hw, hh, hw, hh));
    });
}

// Encodes through gdk-pixbuf (the JPEG fixture; gdk-pixbuf cannot write GIF).
core::Data encodeWithPixbuf(const Image& image, const char* type) {
    // Round-trips through PNG so gdk-pixbuf gets a format it can load; the saved buffer is copied
    // into Data before g_free releases it.
    const core::Data png = image.encodePng();
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, png.bytes(), png.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr));
    core::Data data(buffer, size);
    g_free(buffer);
    g_object_unref(loader);
    return data;
}

// A GIF with a 4-colour palette whose LZW stream resets before every pixel, so the codes stay
// 3 bits wide and no compressor is needed.
core::Data gif(int w, int h, const std::vector<std::vector<std::uint8_t>>& frames,
               const std::vector<Color>& palette, const std::vector<std::uint8_t>& beforeTrailer = {}) {
    // The signature, then the logical screen width and height, each little-endian through word.
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    auto word = [&](int v) {
        out.push_back(std::uint8_t(v & 0xff));
        out.push_back(std::uint8_t(v >> 8));
    };
    word(w);
    word(h);
    out.insert(out.end(), {0x81, 0, 0}); // global table of 4 entries
    for (int i = 0; i < 4; ++i) {
        // A palette shorter than four entries is padded with black so the table always has the
        // four entries the header declares.
        const Color c = i < int(palette.size()) ? palette[i] : Color::black();
        for (double v : {c.r, c.g, c.b})
            out.push_back(std::uint8_t(v * 255));
    }
    for (const auto& indices : frames) {
        // Each frame is an image descriptor placed at (0, 0) and covering the whole screen, with
        // no local palette.
        out.push_back(',');
        word(0);
        word(0);
        word(w);
        word(h);
        out.push_back(0);
        out.push_back(2); // minimum code size: clear = 4, end = 5
        std::vector<std::uint8_t> stream;
        std::uint32_t bits = 0;
        int count = 0;
        // Appends c as a 3-bit code at the current bit offset, least significant bit first, and
        // moves every completed byte into stream.
        auto code = [&](std::uint32_t c) {
            bits |= c << count;
            count += 3;
            while (count >= 8) {
                stream.push_back(std::uint8_t(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        };
        for (std::uint8_t index : indices) {
            code(4);
            code(index);
        }
        // Four pixels give 4·2 + 1 = 9 codes, 27 bits, flushed below into 4 bytes.
        code(5);
        if (count > 0)
            stream.push_back(std::uint8_t(bits & 0xff));
        // The stream is split into sub-blocks of at most 255 bytes, each preceded by its length,
        // and a zero length ends the frame.
        for (std::size_t i = 0; i < stream.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, stream.size() - i);
            out.push_back(std::uint8_t(n));
            out.insert(out.end(), stream.begin() + std::ptrdiff_t(i), stream.begin() + std::ptrdiff_t(i + n));
        }
        out.push_back(0);
    }
    // Raw bytes, such as a hand-made frame, go in just before the ';' trailer.
    out.insert(out.end(), beforeTrailer.begin(), beforeTrailer.end());
    out.push_back(';');
    return core::Data(std::move(out));
}

// The CRC that PNG chunks carry, computed bit by bit from all-ones and complemented at the end; 0u
// - (crc & 1u) is all ones only when the low bit is set, so the polynomial is applied only then.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG signature and a well-formed header chunk declaring the given size, and nothing else.
core::Data pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    // The last four bytes are the big-endian length 13 of the header data: 4 for the width, 4 for
    // the height and the 5 bytes added below.
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    auto be = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int s = 24; s >= 0; s -= 8)
            v.push_back(std::uint8_t(x >> s));
    };
    std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
    be(chunk, width);
    be(chunk, height);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    out.insert(out.end(), chunk.begin(), chunk.end());
    // The CRC covers the chunk type and its data but not the length. No data or end chunk follows,
    // so decoding can read the size but never reach any pixels.
    be(out, crc32(chunk.data(), chunk.size()));
    return core::Data(std::move(out));
}

// Samples one pixel in from three corners. The half-transparent quadrant is left out because JPEG
// input has no alpha; the PNG test checks it on its own.
void expectQuadrants(const Image& image, double tolerance) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    EXPECT_TRUE(colorNear(image.pixelAt(1, 1), Color::red(), tolerance));
    EXPECT_TRUE(colorNear(image.pixelAt(w - 2, 1), Color::green(), tolerance));
    EXPECT_TRUE(colorNear(image.pixelAt(1, h - 2), Color::blue(), tolerance));
}

TEST(ImageCodec, PngRoundTripKeepsPixelsAndTranslucency) {
    auto original = quadrants(8, 6);
    const core::Data png = original->encodePng();
    ASSERT_FALSE(png.empty());
    auto decoded = Image::decode(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), Size(8, 6));
    expectQuadrants(*decoded, 0.01);
    // Pixel (7, 5) is in the bottom-right quadrant, so the 0.5 alpha must survive the round trip.
    EXPECT_TRUE(colorNear(decoded->pixelAt(7, 5), Color(1, 1, 1, 0.5), 0.01));

    // At scale 2 the 8 × 6 pixels become 4 × 3 points.
    auto sharp = Image::decode(png, 2); // a picture for a 2× screen is half as big in points
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->size(), Size(4, 3));
}

TEST(ImageCodec, DecodesJpegAndGif) {
    // JPEG is lossy, hence the 0.12 tolerance against PNG's 0.01.
    auto jpeg = Image::decode(encodeWithPixbuf(*quadrants(16, 16), "jpeg"));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size(), Size(16, 16));
    expectQuadrants(*jpeg, 0.12);

    // Indices 0 to 3 fill the 2 × 2 frame row by row, one palette colour per pixel.
    auto picture = Image::decode(
        gif(2, 2, {{0, 1, 2, 3}}, {Color::red(), Color::green(), Color::blue(), Color::white()}));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), Size(2, 2));
    EXPECT_TRUE(colorNear(picture->pixelAt(0, 0), Color::red()));
    EXPECT_TRUE(colorNear(picture->pixelAt(1, 0), Color::green()));
    EXPECT_TRUE(colorNear(picture->pixelAt(0, 1), Color::blue()));
    EXPECT_TRUE(colorNear(picture->pixelAt(1, 1), Color::white()));
}

TEST(ImageCodec, GifGivesItsFirstFrameWhateverFollows) {
    // The first frame is all index 0 (red) and every later one all index 1 (green), so a red pixel
    // at (1, 1) proves the first frame was used.
    const std::vector<Color> palette = {Color::red(), Color::green()};
    // Later frames are not decoded at all: thousands of them cost nothing (each could be as big
    // as the limit allows), and a later frame declaring 65535 x 65535 does not spoil the first.
    const std::vector<std::vector<std::uint8_t>> many(5000, std::vector<std::uint8_t>{1, 1, 1, 1});
    std::vector<std::vector<std::uint8_t>> frames = {{0, 0, 0, 0}};
    frames.insert(frames.end(), many.begin(), many.end());
    const std::vector<std::uint8_t> hugeFrame = {',',  0, 0, 0, 0,    0xff, 0xff, 0xff,
                                                 0xff, 0, 2, 3, 0xff, 0xff, 0xff, 0};
    for (const core::Data& bytes :
         {gif(2, 2, frames, palette), gif(2, 2, {{0, 0, 0, 0}}, palette, hugeFrame)}) {
        auto picture = Image::decode(bytes);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(colorNear(picture->pixelAt(1, 1), Color::red()));
    }
}

// Each bad input must fail with the image error domain, its specific code and a non-empty
// description.
TEST(ImageCodec, RefusesBadInputSayingWhy) {
    const core::Data good = quadrants(8, 8)->encodePng();
    const struct {
        const char* what;
        core::Data bytes;
        Image::DecodeError code;
    } cases[] = {
        {"nothing", core::Data(), Image::UnsupportedFormat},
        {"garbage", core::Data::fromString("this is not a picture at all, just some text"),
         Image::UnsupportedFormat},
        {"truncated PNG", core::Data(good.bytes(), good.size() / 2), Image::Undecodable},
        {"PNG signature before an SVG",
         core::Data::fromString(std::string("\x89PNG\r\n\x1a\n", 8) +
                                "<svg xmlns='http://www.w3.org/2000/svg'/>"),
         Image::Undecodable},
        // Only a header: the file ends before the decoder gets to the picture's size.
        {"PNG header of 100000 x 100000", pngHeaderOnly(100000, 100000), Image::Undecodable},
        {"PNG header of 4097 x 1", pngHeaderOnly(4097, 1), Image::Undecodable},
        {"GIF header of 65535 x 65535", gif(65535, 65535, {{0}}, {Color::red()}), Image::TooLarge},
    };
    // A GIF whose one frame holds a single pixel but whose header declares 65535 × 65535 is
    // refused as TooLarge, unlike the PNG headers, which are Undecodable.
    for (const auto& c : cases) {
        core::Error error;
        EXPECT_FALSE(Image::decode(c.bytes, 1, &error)) << c.what;
        EXPECT_EQ(error.domain, Image::kErrorDomain) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_TRUE(error.description && !error.description->empty()) << c.what;
    }
    core::Error error;
    // A missing file fails as Unreadable, a code apart from the ones for bad bytes.
    EXPECT_FALSE(Image::decodeFile("/nonexistent/picture.png", 1, &error));
    EXPECT_EQ(error.code, Image::Unreadable);
}

// Pictures gdk-pixbuf could read, but that are not ours to decode: none reaches a decoder (the
// SVG and XPM ones are slow to parse, and the XPM one writes its input to a temporary file).
TEST(ImageCodec, DecodesOnlyPngJpegAndGifBySignature) {
    // Each text has no PNG, JPEG or GIF signature, so every one must be refused as
    // UnsupportedFormat.
    const char* cases[] = {
        "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4' "
        "fill='red'/></svg>",
        "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>",
        "/* XPM */\nstatic char * p[] = {\"2 1 1 1\", \"a c #FF0000\", \"aa\"};\n",
        "#define p_width 8\n#define p_height 1\nstatic unsigned char p_bits[] = {0xff};\n",
        "P1\n2 1\n0 1\n",
    };
    for (const char* text : cases) {
        core::Error error;
        EXPECT_FALSE(Image::decode(core::Data::fromString(text), 1, &error)) << text;
        EXPECT_EQ(error.code, Image::UnsupportedFormat) << text;
    }
}

// 4096 pixels on a side is accepted and 4097 refused, along either axis. On success the error code
// must stay 0.
TEST(ImageCodec, SizeLimitIsInclusive) {
    // Whole, valid files at and just past the largest side.
    for (auto [w, h, accepted] : {std::tuple{4096, 1, true}, std::tuple{1, 4096, true},
                                  std::tuple{4097, 1, false}, std::tuple{1, 4097, false}}) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        auto image = Image::fromSurface(surface);
        cairo_surface_destroy(surface);
        ASSERT_TRUE(image);
        core::Error error;
        EXPECT_EQ(bool(Image::decode(image->encodePng(), 1, &error)), accepted) << w << " x " << h;
        EXPECT_EQ(error.code, accepted ? 0 : Image::TooLarge) << w << " x " << h;
    }
    // An opaque RGB24 snapshot becomes an ordinary image.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    // At scale 2 the 3 × 2 pixel surface is 1.5 × 1 points, while pixelAt still takes pixel
    // coordinates, so (2, 1) is its last pixel.
    auto snapshot = Image::fromSurface(rgb, 2);
    cairo_surface_destroy(rgb);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->size(), Size(1.5, 1));
    EXPECT_TRUE(colorNear(snapshot->pixelAt(2, 1), Color::blue()));

    // Creation keeps the same 4096 limit, refuses negative sizes and accepts an empty 0 × 0 image.
    EXPECT_FALSE(Image::create(Size(4097, 1)));
    EXPECT_FALSE(Image::create(Size(-1, 1)));
    EXPECT_TRUE(Image::create(Size(0, 0)));
}

TEST(ImageCrop, CutsPixelsAndClipsToTheImage) {
    auto image = quadrants(10, 10);
    // Rect(5, 0, 5, 5) on the 10 × 10 quadrants is exactly the green top-right quarter.
    auto topRight = image->crop(Rect(5, 0, 5, 5));
    ASSERT_TRUE(topRight);
    EXPECT_EQ(topRight->size(), Size(5, 5));
    EXPECT_TRUE(colorNear(topRight->pixelAt(0, 0), Color::green()));
    EXPECT_TRUE(colorNear(topRight->pixelAt(4, 4), Color::green()));

    // One column the full height, as the search bar's background is stretched.
    auto column = image->crop(Rect(0, 0, 1, 10));
    ASSERT_TRUE(column);
    EXPECT_EQ(column->pixelWidth(), 1);
    EXPECT_TRUE(colorNear(column->pixelAt(0, 9), Color::blue()));

    // The part outside the image is clipped away: 8 to 18 becomes 8 to 10, a 2 × 2 result whose
    // pixel (1, 1) is source pixel (9, 9) in the translucent quadrant.
    auto overhanging = image->crop(Rect(8, 8, 10, 10));
    ASSERT_TRUE(overhanging);
    EXPECT_EQ(overhanging->size(), Size(2, 2));
    EXPECT_TRUE(colorNear(overhanging->pixelAt(1, 1), Color(1, 1, 1, 0.5)));

    // A rect that starts on the right edge has no overlap, and a zero-width one has no area; both
    // give no image.
    EXPECT_FALSE(image->crop(Rect(10, 0, 5, 5)));
    EXPECT_FALSE(image->crop(Rect(0, 0, 0, 5)));
    // Reading outside the image returns a clear pixel rather than failing.
    EXPECT_TRUE(isClear(image->pixelAt(10, 0)));
}

} // namespace
} // namespace gfx

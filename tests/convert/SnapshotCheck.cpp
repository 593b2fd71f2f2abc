// Reads the pictures the convert_snapshot scenario had maxhost write (its run folder is given in
// KORVANE_SNAPSHOT_DIR): sizes as asked, opaque on the viewport's grey, the scene drawn and lit.
#include <gtest/gtest.h>

#include <spng.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

bool Decode(const std::string& path, Picture* out) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr header;
    bool ok = !bytes.empty() && spng_get_ihdr(ctx, &header) == 0;
    if (ok) {
        out->width = header.width, out->height = header.height;
        out->rgba.resize(std::size_t(header.width) * header.height * 4);
        ok = spng_decode_image(ctx, out->rgba.data(), out->rgba.size(), SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

TEST(ViewportSnapshot, PicturesShowTheSceneOnTheViewportGrey) {
    const char* dir = std::getenv("KORVANE_SNAPSHOT_DIR");
    ASSERT_NE(dir, nullptr);
    struct Case {
        const char* file;
        uint32_t width, height;
        std::size_t shades;  // at least: sides turned different ways are lit differently
    };
    // From the top every side faces the same way: one shade and the blends of its edges.
    for (const Case& c : {Case{"perspective.png", 200, 150, 8}, Case{"top.png", 120, 120, 2}}) {
        SCOPED_TRACE(c.file);
        Picture p;
        ASSERT_TRUE(Decode(std::string(dir) + "/" + c.file, &p));
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        std::size_t scene = 0;
        std::set<uint8_t> shades;
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                const uint8_t* px = p.At(x, y);
                ASSERT_EQ(px[3], 255);
                if (px[0] != 115 || px[1] != 115 || px[2] != 115) ++scene, shades.insert(px[2]);
            }
        // The corners are background; the scene takes a good share of the frame, in many shades.
        for (auto [x, y] : {std::pair{0u, 0u}, {p.width - 1, 0u}, {0u, p.height - 1}, {p.width - 1, p.height - 1}})
            EXPECT_EQ(p.At(x, y)[0], 115);
        EXPECT_GT(scene, p.width * p.height / 6);
        EXPECT_GE(shades.size(), c.shades);
    }
}

}  // namespace

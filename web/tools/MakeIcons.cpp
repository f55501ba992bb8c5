// make_icons <coin.png> <out dir>: the home-screen icons of the browser version, made from the game's own
// coin sprite: icon-192.png and icon-512.png (the coin on a transparent square, for launchers that show
// the picture as it is) and icon-maskable-512.png (the coin inside the safe circle on the page's colour,
// for launchers that cut icons to their own shape). Run by the site build, under Node.
#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

struct Rgba {
    unsigned char r, g, b, a;
};

// The coin scaled to `coin` pixels, centred on a `size` square filled with `background`, written as PNG.
bool writeIcon(const unsigned char* src, int w, int h, int size, int coin, Rgba background, const std::string& path) {
    std::vector<unsigned char> scaled(static_cast<size_t>(coin) * coin * 4);
    if (!stbir_resize_uint8_srgb(src, w, h, 0, scaled.data(), coin, coin, 0, 4, 3, 0)) return false;
    std::vector<unsigned char> out(static_cast<size_t>(size) * size * 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        out[i] = background.r;
        out[i + 1] = background.g;
        out[i + 2] = background.b;
        out[i + 3] = background.a;
    }
    const int at = (size - coin) / 2;
    for (int y = 0; y < coin; ++y) {
        for (int x = 0; x < coin; ++x) {
            const unsigned char* s = &scaled[(static_cast<size_t>(y) * coin + x) * 4];
            unsigned char* d = &out[(static_cast<size_t>(y + at) * size + (x + at)) * 4];
            const int a = s[3];
            const int da = d[3] * (255 - a) / 255;
            const int outA = a + da;
            for (int c = 0; c < 3; ++c) {
                d[c] = static_cast<unsigned char>(outA == 0 ? 0 : (s[c] * a + d[c] * da) / outA);
            }
            d[3] = static_cast<unsigned char>(outA);
        }
    }
    return stbi_write_png(path.c_str(), size, size, 4, out.data(), size * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons <coin.png> <out dir>\n");
        return 2;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* coin = stbi_load(argv[1], &w, &h, &channels, 4);
    if (!coin) {
        std::fprintf(stderr, "make_icons: %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    const std::string dir = argv[2];
    const Rgba clear{0, 0, 0, 0};
    const Rgba page{0x2b, 0x23, 0x50, 0xff};  // the page's and the manifest's background colour
    // A maskable icon keeps what matters inside the middle 80 % circle; the coin takes 64 % of the side.
    const bool ok = writeIcon(coin, w, h, 192, 184, clear, dir + "/icon-192.png") &&
                    writeIcon(coin, w, h, 512, 492, clear, dir + "/icon-512.png") &&
                    writeIcon(coin, w, h, 512, 328, page, dir + "/icon-maskable-512.png");
    stbi_image_free(coin);
    if (!ok) {
        std::fprintf(stderr, "make_icons: could not write the icons into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

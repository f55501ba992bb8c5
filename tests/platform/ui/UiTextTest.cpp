/*
 * Checks text from font file to finished layout: loading fonts by system name or content path,
 * computing glyph fields into an atlas, keeping those fields on disk, and measuring, wrapping,
 * aligning and fitting strings. Requesting a glyph reserves its place in the atlas, and reading
 * the atlas pixels computes the fields still due, so the cache tests request their glyphs first
 * and read afterwards. The field cache is a setting shared by all fonts, so the tests that turn it
 * on also turn it off. The last test counts layouts over engine frames to show which changes cause
 * new work.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>

#include "platform/content/CheckedContent.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/services/TempDir.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace nb {
namespace {

// Returns the message of a failed load, or an empty string if the font loads. Other exception
// types are not caught and fail the test. The default root serves the system names, which are not
// looked up in a content folder.
std::string loadError(std::string_view path, const std::filesystem::path& root = ".") {
    Engine engine;
    test::TestLoadContext ctx(engine, root);
    try {
        Font::loadAsset(path, ctx);
    } catch (const ContentLoadError& e) {
        return e.what();
    }
    return "";
}

// The expected text shows which check refused the name: separators and dots first, then a missing
// name, then characters outside the permitted set. The last name is well formed and fails because
// no such font is installed. A load that succeeds gives an empty message, which contains none of
// these texts and so fails too.
TEST(UiFont, SystemFontNamesThatLookLikePathsAreRefused) {
    const struct {
        const char* path;
        const char* says;
    } cases[] = {
        {"system:../../../etc/passwd", "not a path"}, {"system:../DejaVuSans", "not a path"},
        {"system:dejavu/DejaVuSans", "not a path"},   {"system:..", "not a path"},
        {"system:C:\\Windows\\arial", "not a path"},  {"system:", "needs a name"},
        {"system:Deja Vu", "letters, digits"},        {"system:NoSuchFontHere", "not installed"},
    };
    for (auto c : cases) {
        const std::string e = loadError(c.path);
        EXPECT_NE(e.find(c.says), std::string::npos) << c.path << " -> \"" << e << "\"";
    }
}

TEST(UiFont, ContentFontsAreReadFromTheContentRootAndCheckedToBeFonts) {
    test::TempDir dir;
    std::ofstream(dir / "not-a-font.ttf") << "hello, I am text";
    EXPECT_NE(loadError("not-a-font.ttf", dir.path()).find("is not a TrueType"), std::string::npos);
    EXPECT_NE(loadError("missing.ttf", dir.path()).find("no such file"), std::string::npos);
    // This message comes from the load context, which normalises the path and refuses it because
    // its first part is "..", before a file is opened.
    EXPECT_NE(loadError("../outside.ttf", dir.path()).find("leaves the content root"), std::string::npos);

    // A real font copied into the content loads under its content name.
    std::filesystem::copy_file(std::filesystem::path(Font::systemFontDirectory()) / "DejaVuSans-Bold.ttf",
                               dir / "score.ttf");
    // Loads directly instead of through loadError, which drops the font it loads.
    Engine engine;
    test::TestLoadContext ctx(engine, dir.path());
    auto font = Font::loadAsset("score.ttf", ctx);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->name, "score.ttf");
}

// A glyph's field is computed when the atlas is read, not when text is laid out; glyphs added after a
// read have their fields at the next read, in the place their quad already names.
TEST(UiFont, GlyphFieldsAreComputedWhenTheAtlasIsRead) {
    auto font = Font::fromSystem("DejaVuSans");
    // Averages the glyph's texture coordinates to find its middle and reads that byte from the
    // atlas, stored row by row with one byte per pixel. The call to atlasPixels is the read that
    // makes pending fields get computed.
    auto centre = [&](const Font::Glyph& g) {
        const int x = int((g.u0 + g.u1) * 0.5f * Font::kAtlasSize), y = int((g.v0 + g.v1) * 0.5f * Font::kAtlasSize);
        return font->atlasPixels()[size_t(y) * Font::kAtlasSize + size_t(x)];
    };
    // This reference is used again after another glyph is added, so glyph() must keep earlier
    // entries at the same address.
    const Font::Glyph& l = font->glyph('l');  // a stem through its centre: inside, above the edge value
    EXPECT_TRUE(l.visible);
    EXPECT_GT(l.u1, l.u0);
    EXPECT_GT(centre(l), Font::kOnEdge);
    const uint32_t version = font->atlasVersion();
    const Font::Glyph& i = font->glyph('I');
    // A new glyph raises the version at once, before its field is computed by the read on the next
    // line.
    EXPECT_GT(font->atlasVersion(), version);
    EXPECT_GT(centre(i), Font::kOnEdge);
    EXPECT_GT(centre(l), Font::kOnEdge) << "earlier fields stay";
}

// Fields computed once are kept on disk and read back by the next run; a damaged or foreign file is
// ignored, the fields computed again and the file written anew.
TEST(UiFont, GlyphFieldsAreKeptOnDiskAndADamagedFileIsIgnored) {
    nb::test::TempDir dir;
    // Turns the shared cache setting off on every way out, including an early return from a failed
    // ASSERT. It is declared after the directory and so runs before the directory is removed.
    struct Reset {
        ~Reset() { Font::setFieldCache({}, {}); }
    } reset;
    Font::setFieldCache(dir.path(), "test program");
    const std::string text = "Ag2!";
    // Requests the glyphs in the same order every time and reads the atlas once all are in, so
    // that two fonts can be compared byte by byte.
    auto atlasOf = [&](const std::shared_ptr<Font>& font) {
        for (char c : text) font->glyph(char32_t(c));
        return std::vector<unsigned char>(font->atlasPixels(),
                                          font->atlasPixels() + Font::kAtlasSize * Font::kAtlasSize);
    };
    auto first = Font::fromSystem("DejaVuSans");
    const std::vector<unsigned char> computed = atlasOf(first);
    const std::filesystem::path file(first->fieldCacheFile());
    EXPECT_FALSE(std::filesystem::exists(file));  // not written in the frame that computed the fields
    first->flushFieldCache();
    ASSERT_TRUE(std::filesystem::exists(file));
    auto readAll = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The reference for the rest of the test: a damaged file must end up with these same bytes
    // again.
    const std::string good = readAll();

    // Read back: the next font computes only the one field it checks the file by.
    {
        // The inner scope releases this font before the file is damaged below.
        auto second = Font::fromSystem("DejaVuSans");
        EXPECT_EQ(atlasOf(second), computed);
        // One computed field against at least four for the first font, one per character of
        // "Ag2!", shows that the others came from the file.
        EXPECT_EQ(second->fieldsComputed(), 1u);
        EXPECT_GE(first->fieldsComputed(), text.size());
    }
    const struct {
        const char* what;
        std::string text;
    } damages[] = {
        {"a byte flipped",
         good.substr(0, good.size() / 2) + char(good[good.size() / 2] ^ 1) + good.substr(good.size() / 2 + 1)},
        {"cut short", good.substr(0, good.size() - 100)},
        {"another program", "numberball glyph fields 1 other" + good.substr(good.find('\n'))},
        {"empty", ""},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << d.text;
        // The font is a temporary that is gone when this statement ends. Its release writes the
        // file anew, which is why the next line can already compare it.
        EXPECT_EQ(atlasOf(Font::fromSystem("DejaVuSans")), computed);
        EXPECT_EQ(readAll(), good);
    }
}

// A cache file whose checksum fits but whose fields are not this font's (made by hand, or by another
// build under the same key) is dropped whole: every text reads as from a font without a cache.
TEST(UiFont, AGlyphCacheWithAFittingChecksumButWrongFieldsIsNotUsed) {
    nb::test::TempDir dir;
    struct Reset {
        ~Reset() { Font::setFieldCache({}, {}); }
    } reset;
    Font::setFieldCache(dir.path(), "test program");
    const std::string text = "Ag2!";
    auto atlasOf = [&](const std::shared_ptr<Font>& font) {
        for (char c : text) font->glyph(char32_t(c));
        return std::vector<unsigned char>(font->atlasPixels(),
                                          font->atlasPixels() + Font::kAtlasSize * Font::kAtlasSize);
    };
    auto first = Font::fromSystem("DejaVuSans");
    const std::vector<unsigned char> computed = atlasOf(first);
    first->flushFieldCache();
    const std::filesystem::path file = first->fieldCacheFile();
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The file's fields: index, width, height and pixels.
    struct Field {
        int32_t index, w, h;
        std::string pixels;
    };
    // The key is the file's first line with its newline; it is reused unchanged so that a forged
    // file is not refused for its key.
    const std::string key = good.substr(0, good.find('\n') + 1);
    std::vector<Field> fields;
    // Stops at the last 8 bytes, which hold the checksum. A field of 10 by 12 pixels takes 12 +
    // 120 = 132 bytes, so the next one starts 132 bytes further on.
    for (size_t at = key.size(); at + 8 < good.size();) {
        Field f{};
        // Copied with memcpy because pixel blocks can have any length, which leaves the numbers
        // after them at unaligned offsets.
        std::memcpy(&f.index, good.data() + at, 4);
        std::memcpy(&f.w, good.data() + at + 4, 4);
        std::memcpy(&f.h, good.data() + at + 8, 4);
        f.pixels = good.substr(at + 12, size_t(f.w) * size_t(f.h));
        at += 12 + f.pixels.size();
        fields.push_back(f);
    }
    // Fewer fields than characters would mean that the file was parsed wrongly; it also guarantees
    // that the forgeries, which use front() and back(), have something to change.
    ASSERT_GE(fields.size(), text.size());
    // Writes the fields back in the file's layout with a new checksum over the body, so a forgery
    // can be caught by its content alone.
    auto fileOf = [&](const std::vector<Field>& fs) {
        std::string body;
        for (const Field& f : fs) {
            const int32_t head[3] = {f.index, f.w, f.h};
            body.append(reinterpret_cast<const char*>(head), sizeof head).append(f.pixels);
        }
        const uint64_t sum = CheckedContent::hashBytes(body);
        return key + body + std::string(reinterpret_cast<const char*>(&sum), 8);
    };
    using Forge = void (*)(std::vector<Field>&);
    const struct {
        const char* what;
        Forge forge;
    } forgeries[] = {
        {"every field blank",
         [](std::vector<Field>& fs) {
             for (Field& f : fs) f.pixels.assign(f.pixels.size(), '\0');
         }},
        {"every field solid",
         [](std::vector<Field>& fs) {
             for (Field& f : fs) f.pixels.assign(f.pixels.size(), char(0xFF));
         }},
        {"fields under each other's glyphs",
         [](std::vector<Field>& fs) {
             // Swaps the indices of neighbours, 0 with 1 and 2 with 3, and leaves the pixels in
             // place; with an odd count the last field keeps its own.
             for (size_t i = 0; i + 1 < fs.size(); i += 2) std::swap(fs[i].index, fs[i + 1].index);
         }},
        {"a field one pixel wider than the font makes it",
         [](std::vector<Field>& fs) {
             Field& f = fs.back();
             std::string wider;
             // Adds a zero byte to the end of each row, so a 3 by 2 field "abcdef" becomes "abc",
             // 0, "def", 0. With the width raised to 4 the pixel count still matches the header.
             for (int y = 0; y < f.h; ++y) wider += f.pixels.substr(size_t(y * f.w), size_t(f.w)) + '\0';
             f.pixels = wider;
             ++f.w;
         }},
        {"a glyph the font does not have",
         [](std::vector<Field>& fs) {
             Field extra = fs.back();
             // 1 << 20 is 1048576, far above 65535, the highest glyph index that a TrueType font
             // can have.
             extra.index = 1 << 20;
             fs.push_back(extra);
         }},
        {"a glyph twice", [](std::vector<Field>& fs) { fs.push_back(fs.front()); }},
    };
    for (const auto& f : forgeries) {
        SCOPED_TRACE(f.what);
        // Works on a copy, so one forgery does not carry over into the next.
        std::vector<Field> forged = fields;
        f.forge(forged);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << fileOf(forged);
        auto font = Font::fromSystem("DejaVuSans");
        EXPECT_EQ(atlasOf(font), computed);
        // A count of at least one per character means that no field was taken over, in contrast to
        // the intact file above, where one was computed.
        EXPECT_GE(font->fieldsComputed(), text.size()) << "the file's fields were used";
        // Has to come before the file is read, since dropping the last owner is what rewrites it.
        font.reset();  // written again on release, from what it computed
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), good);
    }
}

TEST(UiFont, SystemFontBakesGlyphsOnceAndFallsBackToTheMissingGlyph) {
    auto font = Font::fromSystem("DejaVuSans-Bold");
    EXPECT_EQ(font->name, "system:DejaVuSans-Bold");
    EXPECT_NEAR(font->ascent() - font->descent(), Font::kBakeSize, 0.5f);
    // Some glyphs are baked when the font is created, so the test counts from here and does not
    // assume a starting number.
    const size_t baked = font->glyphCount();
    const Font::Glyph& seven = font->glyph('7');
    EXPECT_TRUE(seven.visible);
    EXPECT_GT(seven.advance, 10.f);
    EXPECT_EQ(font->glyphCount(), baked + 1);
    const uint32_t version = font->atlasVersion();
    // Compares addresses, not values: the second request must return the same entry and leave the
    // atlas version alone.
    EXPECT_EQ(&font->glyph('7'), &seven) << "baked once";
    EXPECT_EQ(font->atlasVersion(), version);
    EXPECT_FALSE(font->glyph(' ').visible);
    // A private-use code point the font lacks is drawn as the missing-glyph box, which is baked already.
    EXPECT_EQ(font->glyph(U'\uE123').index, 0);
    EXPECT_TRUE(font->glyph(U'é').visible);
}

TEST(UiTextLayout, BreaksAlignsAndFitsText) {
    auto font = Font::fromSystem("DejaVuSans");
    TextSettings s;
    s.size = 20;
    // The word's own width serves as the unit for the wrap widths below, so the test does not
    // depend on exact font metrics.
    const float one = measureText(*font, "Score", s).width;
    EXPECT_GT(one, 40.f);
    EXPECT_EQ(measureText(*font, "", s).lines, 0);
    // The empty line between the two newlines counts: a, b, nothing, c.
    EXPECT_EQ(measureText(*font, "a\nb\n\nc", s).lines, 4);

    // Wrapping breaks at the space; a word longer than the line is split and says so.
    s.wrapWidth = one * 1.5f;
    TextMetrics m = measureText(*font, "Score Score", s);
    EXPECT_EQ(m.lines, 2);
    EXPECT_NEAR(m.width, one, 0.01f) << "trailing spaces do not count";
    EXPECT_TRUE(m.wordsFit);
    s.wrapWidth = one * 0.5f;
    m = measureText(*font, "Score", s);
    EXPECT_GE(m.lines, 2);
    EXPECT_FALSE(m.wordsFit);

    // Right and centre alignment, lower and upper placement in the box.
    s.wrapWidth = -1;
    const UiRect box{10, 10, 300, 100};
    std::vector<GlyphQuad> q;
    layoutText(*font, "Score", s, box, TextAnchor::LowerRight, q);
    ASSERT_FALSE(q.empty());
    // A quad is larger than the visible glyph by the field's spread, which is given at bake size
    // and scaled to the text size here. Taking it off a quad's edge gives the edge of the ink.
    const float spread = Font::kSpread * s.size / Font::kBakeSize;
    EXPECT_NEAR(q.back().x1 - spread, box.xMax(), 3.f) << "the last glyph ends at the right edge";
    EXPECT_LT(q.front().y0 + spread, box.y + 10.f);
    // Emptied so that front() and back() refer to the second layout alone.
    q.clear();
    layoutText(*font, "Score", s, box, TextAnchor::UpperCenter, q);
    EXPECT_NEAR((q.front().x0 + q.back().x1) * 0.5f, box.center().x, 3.f);
    EXPECT_LT(q.front().y1 - spread, box.yMax() + 0.5f);
    // With the line above, this puts the top of the first glyph between 90 and 110.5 in a box that
    // ends at 110; y grows upwards.
    EXPECT_GT(q.front().y1 - spread, box.yMax() - 20.f);

    // Best fit: the largest size that fits, within the limits.
    const float fit = bestFitSize(*font, "88888888", s, {0, 0, 100, 50}, false, 8, 60);
    s.size = fit;
    EXPECT_LE(measureText(*font, "88888888", s).width, 100.f);
    // One size larger must be too wide, which shows that the result is the largest fit and not
    // merely one that fits.
    s.size = fit + 1;
    EXPECT_GT(measureText(*font, "88888888", s).width, 100.f);
    // With ample room the upper limit is returned; in the next case nothing fits, and the lower
    // limit is returned although the text overflows.
    EXPECT_EQ(bestFitSize(*font, "8", s, {0, 0, 1000, 1000}, false, 8, 60), 60.f);
    EXPECT_EQ(bestFitSize(*font, "88888888", s, {0, 0, 5, 5}, false, 8, 60), 8.f);
}

// Best-fit limits come from content; the extremes of int are held to drawable sizes, not overflowed.
TEST(UiTextLayout, BestFitSizesAtTheEndsOfIntStayInRange) {
    auto font = Font::fromSystem("DejaVuSans");
    TextSettings s;
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // An expected value of 0 means that just the range is checked. The others follow from holding
    // both limits between 1 and kMaxTextSize: -5 to -1 becomes 1 to 1. When the minimum is above
    // the maximum, as in kMax to kMin, the minimum wins.
    const struct {
        int minSize, maxSize;
        float expected;
    } cases[] = {
        {kMin, kMax, 0},
        {kMin, kMin, 1},
        {kMax, kMax, float(kMaxTextSize)},
        {kMax, kMin, float(kMaxTextSize)},
        {0, kMax, 0},
        {kMin, 10, 0},
        {-5, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minSize) + " to " + std::to_string(c.maxSize));
        const float fit = bestFitSize(*font, "88", s, {0, 0, 100, 50}, false, c.minSize, c.maxSize);
        EXPECT_GE(fit, 1.f);
        EXPECT_LE(fit, float(kMaxTextSize));
        if (c.expected > 0) {
            EXPECT_EQ(fit, c.expected);
        }
    }
}

// Valid input gives one code point per sequence: C3 A9 is (3 << 6) + 0x29 = 0xE9. In the overlong
// and surrogate cases, every byte becomes its own replacement character, and decoding goes on with
// the next byte, as the "1" after FF shows.
TEST(UiTextLayout, MalformedUtf8DecodesToReplacementCharacters) {
    const struct {
        std::string_view in;
        std::u32string out;
    } cases[] = {
        {"7", U"7"},
        {"\xC3\xA9", U"é"},
        {"\xE2\x82\xAC", U"€"},
        {"\xF0\x9F\x8E\xB1", U"\U0001F3B1"},
        {"\xC3", U"\uFFFD"},                      // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xFF"
         "1",
         U"\uFFFD"
         "1"},
    };
    for (const auto& c : cases) {
        std::u32string got;
        // The loop has no step of its own: decodeUtf8 moves i forward and must consume at least
        // one byte per call, or the loop would not end.
        for (size_t i = 0; i < c.in.size();) got.push_back(decodeUtf8(c.in, i));
        EXPECT_EQ(got, c.out) << testing::PrintToString(std::string(c.in));
    }
}

TEST(UiText, SameTextIsFreeAndAChangeLaysOutOnce) {
    Screen::set(390, 844);
    Engine engine;
    UiSystem ui(engine, UiBackend::Null);
    engine.addSystem(&ui);
    GameObject* canvas = engine.createObject("canvas");
    canvas->addComponent<Canvas>();
    GameObject* o = engine.createObject("score", &canvas->transform());
    o->addComponent<RectTransform>()->sizeDelta = {300, 60};
    auto* text = o->addComponent<Text>();
    text->fontSize = 40;
    text->setNumber(0);
    // Not placed under the canvas, so the same rule is checked for text outside the UI tree.
    auto* ball = engine.createObject("ball")->addComponent<TextMesh>();
    ball->setNumber(3);
    engine.frame(1.0 / 60);
    // The counts are taken after the first frame; later checks compare with them, so the ball's
    // own starting count does not matter.
    const uint64_t labelLayouts = text->layoutCount(), ballLayouts = ball->layoutCount();
    EXPECT_EQ(labelLayouts, 1u);

    for (int i = 0; i < 10; ++i) {
        text->setNumber(0);
        // Writing the field does not go through a setter, so the component has to compare the text
        // with what it last laid out.
        text->text = "0";  // plain assignment of the same value is just as free
        ball->setNumber(3);
        engine.frame(1.0 / 60);
    }
    EXPECT_EQ(text->layoutCount(), labelLayouts);
    EXPECT_EQ(ball->layoutCount(), ballLayouts);

    text->setNumber(1250);
    ball->setNumber(4);
    // Five frames but one more layout: the first frame picks up the change and the rest find
    // nothing new.
    for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60);
    EXPECT_EQ(text->layoutCount(), labelLayouts + 1);
    EXPECT_EQ(ball->layoutCount(), ballLayouts + 1);
    EXPECT_EQ(text->text, "1250");

    // Colour changes do not lay out again; size and rectangle changes do.
    text->color = {1, 0, 0, 1};
    engine.frame(1.0 / 60);
    EXPECT_EQ(text->layoutCount(), labelLayouts + 1);
    o->getComponent<RectTransform>()->sizeDelta = {200, 60};
    engine.frame(1.0 / 60);
    EXPECT_EQ(text->layoutCount(), labelLayouts + 2);

    // Best fit shrinks a long text into its rectangle.
    text->bestFit = true;
    text->minSize = 10;
    text->maxSize = 60;
    // Without wrapping, a smaller size is the one way to bring 13 digits into a width of 200. The
    // result must lie below the earlier font size of 40, although best fit may go up to 60.
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    text->setText("1234567890123");
    engine.frame(1.0 / 60);
    EXPECT_LT(text->renderedSize(), 40.f);
    EXPECT_LE(text->metrics().width, 200.f);
}

}  // namespace
}  // namespace nb

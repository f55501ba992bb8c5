// Hostile model files: each is refused with a message naming the file and what is wrong, before it
// costs memory, time or stack, and without reading past its bytes.
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/content/ContentLoader.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/model/GltfImporter.h"
#include "platform/services/Log.h"
#include "tests/platform/model/GltfFixture.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Writes broken or oversized model files into a temporary content folder, loads a scene that
// places them and checks the error text that comes back. Binary cases start from a small valid
// file and spoil one field, while the others declare more than the importer accepts or name
// something that is not a regular file. Each table entry holds a function that makes the file and
// a fragment its message must contain. The loading goes through one fixture method, which turns
// the loader's exception into a string, so refused and accepted files are checked the same way.
void put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// Overwrites four bytes in place in the host's byte order, as the fixture does when it writes the
// container. The caller keeps at + 4 within the string.
void setU32(std::string& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
uint32_t getU32(const std::string& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A triangle in a binary file: the well-formed start every container case spoils.
std::string triangleGlb() {
    test::GltfFixture f;
    // Nine floats at three per element make an accessor of three vertices. There are no indices,
    // so the vertices form the triangle in order.
    const int pos = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
    f.doc["meshes"] = {{{"primitives", {{{"attributes", {{"POSITION", pos}}}}}}}};
    f.doc["nodes"] = {{{"name", "Tri"}, {"mesh", 0}}};
    return f.glb();
}

// A .gltf document whose data sits in name.bin beside it.
struct Written {
    test::GltfFixture f;
    std::string write(const fs::path& dir, const std::string& name) {
        f.write(dir, name);
        return name + ".gltf";
    }
};

// `vertices` positions in one accessor (a multiple of 3).
int positions(test::GltfFixture& f, size_t vertices) {
    std::vector<float> p(vertices * 3, 0.f);
    // Values cycle through 0 to 6, so the vertices are not all the same point.
    for (size_t i = 0; i < p.size(); ++i) p[i] = float(i % 7);
    return f.floats(p, "VEC3", 3);
}

json chain(size_t length) {
    json nodes = json::array();
    for (size_t i = 0; i < length; ++i) {
        json n = {{"name", "N" + std::to_string(i)}};
        // Each node is the parent of the next and the last has no children, so the nesting depth
        // equals length.
        if (i + 1 < length) n["children"] = {i + 1};
        nodes.push_back(std::move(n));
    }
    return nodes;
}

class HostileModel : public ::testing::Test {
protected:
    test::TempDir dir;
    Engine engine;
    Log log;
    HostileModel() {
        log.setEcho(false);
        engine.services().log = &log;
        // An output stream does not create missing folders, so the folder must exist before the
        // first put().
        fs::create_directories(dir / "content");
    }
    fs::path content() const { return dir / "content"; }

    // Places the model in a scene (`scene` given: that scene) and returns the content error.
    std::string placeError(const std::string& model, const std::string& scene = "") {
        // The default scene has a single object that names the model. When a scene is passed in,
        // the model name is not used here.
        put(content() / "s.json",
            scene.empty() ? R"({"objects": [{"name": "Placed", "model": ")" + model + R"("}]})" : scene);
        try {
            // The loader is new on each call, so a case reads the files as just written even when
            // it reuses a name such as m.glb.
            ContentLoader loader(engine, content());
            loader.loadScene("s.json");
        } catch (const ContentLoadError& e) {
            // Only content load errors become text. Another kind of exception leaves the method
            // and fails the test, so a crash-like error cannot pass for a refusal.
            return e.what();
        }
        return "no error";
    }
};

TEST_F(HostileModel, ABrokenBinaryContainerIsRefusedBeforeTheReaderSeesIt) {
    const std::string good = triangleGlb();
    // The container starts with 12 bytes: magic, version at 4 and total length at 8. Chunk 0
    // follows, with its length at 12, its type at 16 and its data from 20. The next chunk's header
    // therefore sits at 20 plus the JSON length, which already includes the padding.
    const size_t json = getU32(good, 12);
    const size_t bin = 20 + json;  // the BIN chunk's header
    using Spoil = std::function<void(std::string&)>;
    // Each case spoils one thing and leaves the rest valid, so the message shows which check
    // caught it. The length 0xFFFFFFF0 is 16 short of 2^32: added to the data's start in 32 bits
    // it would wrap to a small offset and seem to fit.
    const struct {
        const char* what;
        Spoil spoil;
        const char* expected;
    } cases[] = {
        {"a BIN chunk 8 bytes longer than the file", [&](std::string& b) { setU32(b, bin, getU32(b, bin) + 8); },
         "bytes of data, but only"},
        {"a BIN chunk far longer than the file", [&](std::string& b) { setU32(b, bin, 0xFFFFFFF0u); },
         "bytes of data, but only"},
        {"a JSON chunk longer than the file", [&](std::string& b) { setU32(b, 12, uint32_t(b.size())); },
         "chunk 0 at byte 12"},
        {"a header longer than the file", [](std::string& b) { setU32(b, 8, uint32_t(b.size() + 4)); },
         "the header gives a length of"},
        {"a header shorter than the file", [](std::string& b) { setU32(b, 8, uint32_t(b.size() - 4)); },
         "the header gives a length of"},
        {"a chunk header cut short",
         [&](std::string& b) {
             // Leaves four of the eight bytes of the BIN chunk's header.
             b.resize(bin + 4);
             // The total length is brought in line with the shortened file; otherwise the header
             // check would refuse it first and the cut chunk would never be reached.
             setU32(b, 8, uint32_t(b.size()));
         },
         "its 8-byte header is cut short"},
        {"version 1", [](std::string& b) { setU32(b, 4, 1); }, "binary glTF version 1"},
        {"a second chunk that is not BIN", [&](std::string& b) { b.replace(bin + 4, 4, "XTRA"); },
         "is not a BIN chunk"},
        {"only a header", [](std::string& b) { b = b.substr(0, 12), setU32(b, 8, 12); }, "no JSON chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so one spoiled field does not carry over to the next.
        std::string bytes = good;
        c.spoil(bytes);
        put(content() / "m.glb", bytes);
        const std::string error = placeError("m.glb");
        EXPECT_NE(error.find("model file \"m.glb\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // The unspoiled bytes must load, which shows that the refusals above come from the changes and
    // not from the starting file.
    put(content() / "m.glb", good);
    EXPECT_EQ(placeError("m.glb"), "no error");
}

// A few kilobytes that would cost gigabytes, minutes or the stack: refused by what they declare.
TEST_F(HostileModel, WhatAModelDeclaresIsCheckedAgainstBudgetsBeforeItIsBuilt) {
    using Make = std::function<std::string(const fs::path&)>;  // writes the model, returns its name
    const struct {
        const char* what;
        Make make;
        const char* expected;
    } cases[] = {
        {"nodes past the content's object budget",
         [](const fs::path& d) {
             std::string text = R"({"asset": {"version": "2.0"}, "nodes": [)";
             // The loop includes the limit itself, so the file has exactly one node too many.
             // Empty objects keep the text short.
             for (size_t i = 0; i <= GltfImporter::kMaxNodes; ++i) text += i ? ",{}" : "{}";
             put(d / "m.gltf", text + "]}");
             return std::string("m.gltf");
         },
         "more than 200000 nodes"},
        {"a chain of nodes nested deeper than content may nest",
         [](const fs::path& d) {
             // One level past the limit of 64.
             put(d / "m.gltf", json{{"asset", {{"version", "2.0"}}}, {"nodes", chain(65)}}.dump());
             return std::string("m.gltf");
         },
         "is nested more than 64 deep"},
        {"a chain of nodes deep enough to overflow a recursive walk",
         [](const fs::path& d) {
             // The count stays under the 200000 nodes allowed, so it is the depth that gets
             // refused. The check itself must not recurse once per level, or this file would
             // exhaust the stack.
             put(d / "m.gltf", json{{"asset", {{"version", "2.0"}}}, {"nodes", chain(150000)}}.dump());
             return std::string("m.gltf");
         },
         "is nested more than 64 deep"},
        {"nodes that are their own ancestors",
         [](const fs::path& d) {
             // A and B are each other's child, so neither is a root. A walk that starts from the
             // roots would never meet them, and one that starts at either would never end.
             put(d / "m.gltf",
                 R"({"asset": {"version": "2.0"}, "nodes": [{"name": "A", "children": [1]}, {"name": "B", "children": [0]}]})");
             return std::string("m.gltf");
         },
         "is its own ancestor"},
        {"more materials than a model may have",
         [](const fs::path& d) {
             std::string text = R"({"asset": {"version": "2.0"}, "materials": [)";
             // One material past the limit, by the same inclusive loop as for the nodes.
             for (size_t i = 0; i <= GltfImporter::kMaxParts; ++i) text += i ? ",{}" : "{}";
             put(d / "m.gltf", text + "]}");
             return std::string("m.gltf");
         },
         "more than 16384 materials"},
        {"JSON nested past the limit",
         [](const fs::path& d) {
             put(d / "m.gltf",
                 R"({"asset": {"version": "2.0"}, "extras": )" + std::string(100, '[') + std::string(100, ']') + "}");
             return std::string("m.gltf");
         },
         "nested more than 64 deep"},
        {"an image that claims 20000 x 20000 pixels",
         [](const fs::path& d) {
             // Grey: one byte a pixel in the file passes the decoder's own limit, four in memory would not.
             std::string png;
             const unsigned char pixel[1] = {128};
             // The encoder hands its output to the callback in pieces, which are appended to the
             // string passed as context.
             stbi_write_png_to_func(
                 [](void* c, void* data, int size) {
                     static_cast<std::string*>(c)->append(static_cast<char*>(data), size_t(size));
                 },
                 &png, 1, 1, 1, pixel, 1);
             // Eight signature bytes, a four-byte chunk length and the four letters of the chunk
             // type put the width at 16 and the height at 20.
             for (size_t at : {size_t(16), size_t(20)}) {  // the IHDR's width and height, big-endian
                 // Written high byte first, 20000 becomes 00 00 4E 20. At four bytes a pixel the
                 // image would take 20000 x 20000 x 4 = 1.6 billion bytes, though the file holds a
                 // single pixel.
                 const uint32_t big = 20000;
                 png[at] = char(big >> 24), png[at + 1] = char(big >> 16), png[at + 2] = char(big >> 8),
                 png[at + 3] = char(big);
             }
             test::GltfFixture f;
             const int view = f.rawView(png);
             f.doc["images"] = {{{"bufferView", view}, {"mimeType", "image/png"}}};
             f.doc["textures"] = {{{"source", 0}}};
             // The image is reached from the material through its texture. The document has no
             // meshes or nodes, so the size is checked even though nothing is drawn with it.
             f.doc["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
             put(d / "m.glb", f.glb());
             return std::string("m.glb");
         },
         "20000 x 20000 pixels"},
        {"many blend shapes over many vertices",
         [](const fs::path& d) {
             test::GltfFixture f;
             const int pos = positions(f, 30000);
             json targets = json::array();
             // All 400 shapes share one accessor, so the file holds only 360000 bytes of
             // positions. Unpacked, they would be 400 x 30000 = 12 million offsets, or 144 MB at
             // 12 bytes each.
             for (int t = 0; t < 400; ++t) targets.push_back({{"POSITION", pos}});
             f.doc["meshes"] = {{{"primitives", {{{"attributes", {{"POSITION", pos}}}, {"targets", targets}}}}}};
             f.doc["nodes"] = {{{"mesh", 0}}};
             f.write(d, "m");
             return std::string("m.gltf");
         },
         "400 blend shapes over its 30000 vertices"},
        {"one large accessor read by many primitives",
         [](const fs::path& d) {
             test::GltfFixture f;
             const int pos = positions(f, 30000);
             json prims = json::array();
             // The same sharing through primitives: 1000 copies of 30000 positions come to 360 MB
             // from one 360000-byte accessor. Checking each accessor alone would not notice, so
             // the sum over the whole model has to be bounded.
             for (int p = 0; p < 1000; ++p) prims.push_back({{"attributes", {{"POSITION", pos}}}});
             f.doc["meshes"] = {{{"primitives", prims}}};
             f.doc["nodes"] = {{{"mesh", 0}}};
             f.write(d, "m");
             return std::string("m.gltf");
         },
         "bytes of vertex, index, key and blend-shape data a model may build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.make(content());
        const std::string error = placeError(file);
        // The message must name the model as well as the reason, since a scene may place many of
        // them.
        EXPECT_NE(error.find("model file \"" + file + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// Placed in a scene, a model's nodes are objects like the rest: they count and nest with them.
TEST_F(HostileModel, APlacedModelSpendsTheScenesObjectBudgetAndNestingLimit) {
    {
        json nodes = json::array(), roots = json::array();
        // Every node is a root of the model's scene, so this case is wide without being deep and
        // only the count can be at fault.
        for (int i = 0; i < 120000; ++i) nodes.push_back(json::object()), roots.push_back(i);
        put(content() / "wide.gltf",
            json{{"asset", {{"version", "2.0"}}}, {"nodes", nodes}, {"scenes", {{{"nodes", roots}}}}}.dump());
        // One copy of 120000 nodes fits the budget of 200000, but two make 240000. The error must
        // point at the second placement, so the count has to carry over from one model to the
        // next.
        const std::string error =
            placeError("wide.gltf", R"({"objects": [{"model": "wide.gltf"}, {"model": "wide.gltf"}]})");
        EXPECT_NE(error.find("more than 200000 objects"), std::string::npos) << error;
        EXPECT_NE(error.find("/objects/1/model"), std::string::npos) << error;
    }
    {
        put(content() / "deep.gltf", json{{"asset", {{"version", "2.0"}}}, {"nodes", chain(10)}}.dump());
        json object = {{"model", "deep.gltf"}};
        // Sixty wrappers put the placing object at level 61. Ten levels of nodes are fine alone
        // and so is the scene, but together they pass the limit of 64.
        for (int i = 0; i < 60; ++i) object = {{"children", {object}}};
        const std::string error = placeError("deep.gltf", json{{"objects", {object}}}.dump());
        EXPECT_NE(error.find("the model's nodes nest 10 deep here"), std::string::npos) << error;
    }
}

// Model files and the files they name are read as content is: regular files only, and bounded.
TEST_F(HostileModel, ModelFilesAreReadWithTheCheckedReader) {
    using Make = std::function<std::string(const fs::path&)>;
    // Opening a FIFO for reading waits until something writes to it, and nothing does here. The
    // kind of file must therefore be checked before it is opened, or these cases would hang
    // instead of failing.
    const struct {
        const char* what;
        Make make;
        const char* expected;
    } cases[] = {
        {"a FIFO named as the model",
         [](const fs::path& d) {
             ::mkfifo((d / "pipe.glb").c_str(), 0644);
             return std::string("pipe.glb");
         },
         "it is a FIFO, not a file"},
        {"a folder named as the model",
         [](const fs::path& d) {
             fs::create_directories(d / "folder.glb");
             return std::string("folder.glb");
         },
         "it is a directory, not a file"},
        {"a model larger than a model file may be",
         [](const fs::path& d) {
             put(d / "big.glb", "glTF");
             // Growing the file fills it with zeros without building 32 MB in memory. The size is
             // one byte over the limit, and the "glTF" at the start leaves the size as the reason
             // for the refusal.
             fs::resize_file(d / "big.glb", GltfImporter::kMaxFileBytes + 1);
             return std::string("big.glb");
         },
         "more than the 33554432 allowed"},
        {"a FIFO named as its buffer",
         [](const fs::path& d) {
             ::mkfifo((d / "pipe.bin").c_str(), 0644);
             // The model file itself is well formed, so the error comes from the buffer it names.
             // It must still name the model, which the check below the table asks of every case.
             put(d / "m.gltf", R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "pipe.bin", "byteLength": 4}]})");
             return std::string("m.gltf");
         },
         "pipe.bin"},
        {"a buffer larger than a model file may be",
         [](const fs::path& d) {
             // The file must exist before it can be resized, hence the empty write.
             put(d / "big.bin", "");
             fs::resize_file(d / "big.bin", GltfImporter::kMaxFileBytes + 1);
             // The declared length equals the file's real size, so the refusal is about the limit
             // and not a mismatch between the two.
             put(d / "m.gltf", R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "big.bin", "byteLength": )" +
                                   std::to_string(GltfImporter::kMaxFileBytes + 1) + "}]}");
             return std::string("m.gltf");
         },
         "\"big.bin\" cannot be read: it is 33554433 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.make(content());
        const std::string error = placeError(file);
        EXPECT_NE(error.find("model file \"" + file + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace nb

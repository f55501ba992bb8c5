/*
 * Loads a glTF model, text or binary, into the engine's Model. GltfImporter::run reads the file,
 * checks a binary container's layout and counts the JSON's contents against budgets, then has
 * tinygltf parse it with callbacks that share one FsBridge, which holds the remaining read and
 * pixel allowances. GltfConverter then fills the Model in a fixed order, materials, nodes,
 * drawables and clips, because later steps index what earlier ones stored. Geometry and transforms
 * are mirrored into the engine's left-handed space as they are read. Failures are reported through
 * LoadContext::fail, and the Model is returned only after the whole conversion has run.
 */
#include "platform/model/GltfImporter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <tiny_gltf.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <glm/gtx/matrix_decompose.hpp>

#include "platform/content/ContentLoader.h"
#include "platform/core/ContentError.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/model/Model.h"
#include "platform/model/ModelClip.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/PixelImage.h"
#include "platform/render/Texture.h"
#include "platform/services/RegularFile.h"

namespace nb {

namespace tg = tinygltf;

// The importer applies its own two limits, in GltfBudget and readNodes, while the model loads. If
// they drifted from the content loader's, a model could pass here with more nodes or deeper
// nesting than content allows, so a change to one has to be made to both.
static_assert(GltfImporter::kMaxNodes == ContentLoader::kMaxObjects, "a model's nodes are content objects");
static_assert(GltfImporter::kMaxNodeDepth == ContentLoader::kMaxDepth, "a model's nodes nest like objects");

namespace {

// glTF is right-handed with the model facing +Z; the engine is left-handed. Mirroring X keeps +Y up and
// the front on +Z. Rotations and matrices are conjugated by the mirror; triangle order flips.
Vec3 mirror(Vec3 v) { return {-v.x, v.y, v.z}; }
// A quarter turn about Y, roughly (w 0.707, y 0.707), becomes (w 0.707, y -0.707), a turn the
// other way, while a turn about X stays as it is. readClips applies the same signs to its raw x,
// y, z, w keys, so the two must stay in step.
Quat mirror(Quat q) { return Quat(q.w, q.x, -q.y, -q.z); }
Mat4 mirror(const Mat4& m) {
    // The mirror is its own inverse, so multiplying on both sides is a change of basis; on one
    // side only it would leave a reflection in the result. A translation of (2, 3, 4) comes out as
    // (-2, 3, 4), and a pure scale is unchanged.
    const Mat4 s = glm::scale(Mat4(1.f), Vec3(-1.f, 1.f, 1.f));
    return s * m * s;
}

float linearToSrgb(double c) {
    // Clamped before the curve, so a factor above 1 becomes 1. Near black the curve is a straight
    // line: 0.002 gives about 0.026, while 0.5 takes the power branch and gives about 0.735. Alpha
    // is not a light value and does not go through here.
    const double v = std::clamp(c, 0.0, 1.0);
    return float(v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
}

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Reads into memory what tinygltf asks for, through the content context: a buffer URI that leaves the
// content folder is refused rather than read, and only regular files are read, each within the budget
// of bytes a model may read in all (a FIFO named as a buffer would hang, a huge file would be read whole).
struct FsBridge {
    // Borrowed from the importer; the bridge lives on the stack of GltfImporter::run for the
    // length of the parse.
    LoadContext* ctx;
    // The reason for the latest refusal. It is kept apart from tinygltf's error text because
    // bridgeExists has no error string to write to; run() adds it to the final message when the
    // text lacks it.
    std::string lastError;
    // The main file's size is taken off before parsing starts, then bridgeRead takes off that of
    // each file it reads, so a model split over many buffers gets no more than one in a single
    // file.
    size_t bytesLeft = GltfImporter::kMaxReadBytes;
    size_t pixelsLeft = GltfImporter::kMaxPixels;  // of every image decoded
};

bool bridgeExists(const std::string& path, void* user) {
    auto* b = static_cast<FsBridge*>(user);
    // A refused path is turned into "does not exist" here, so that the exception does not unwind
    // through tinygltf; the reason survives in lastError.
    try {
        std::error_code ec;
        // With the error_code, a missing file comes back as a "not found" status instead of an
        // exception. Links are followed, so the answer is about what the path finally leads to.
        const auto st = std::filesystem::status(b->ctx->resolvePath(path), ec);
        // A directory or device gets the same "no" as a missing file, so the difference is noted
        // for the final message.
        if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
            b->lastError = "\"" + path + "\" is not a regular file";
        return std::filesystem::is_regular_file(st);
    } catch (const ContentLoadError& e) {
        b->lastError = e.what();
        return false;
    }
}

std::string bridgeExpand(const std::string& path, void*) { return path; }  // no shell-style expansion

bool bridgeRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto* b = static_cast<FsBridge*>(user);
    std::filesystem::path full;
    try {
        full = b->ctx->resolvePath(path);
    } catch (const ContentLoadError& e) {
        b->lastError = e.what();
        if (err) *err += b->lastError;
        return false;
    }
    // The smaller of the two limits applies: once earlier reads have used up most of the budget, a
    // file well under the size limit for one file is refused too.
    const FileRead read = readRegularFile(full, std::min(b->bytesLeft, GltfImporter::kMaxFileBytes));
    if (!read) {
        b->lastError = "\"" + path + "\" cannot be read: " + read.error;
        if (read.status == FileRead::Status::TooLarge)
            b->lastError += " (a model reads at most " + std::to_string(GltfImporter::kMaxReadBytes) + " bytes in all)";
        if (err) *err += b->lastError;
        return false;
    }
    // Charged only after a successful read. The limit passed to the reader was at most bytesLeft,
    // which keeps this unsigned subtraction from wrapping.
    b->bytesLeft -= read.text.size();
    out->assign(read.text.begin(), read.text.end());
    return true;
}

// Importing has nothing to write, so a request to write is answered with failure.
bool bridgeWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Embedded images (PNG/JPEG) decoded by our stb build into RGBA; their declared size is checked first,
// so a small file that claims a huge picture costs nothing.
bool decodeImage(tg::Image* image, const int index, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void* user) {
    auto* b = static_cast<FsBridge*>(user);
    int w = 0, h = 0, comps = 0;
    // This call reads the picture's header without decoding its pixels. The product below is taken
    // in size_t because two int sides can overflow int: 70000 x 70000 is 4,900,000,000.
    if (size > 0 && stbi_info_from_memory(bytes, size, &w, &h, &comps)) {
        const size_t pixels = size_t(w) * size_t(h);
        if (w > GltfImporter::kMaxImageSide || h > GltfImporter::kMaxImageSide || pixels > b->pixelsLeft) {
            b->lastError = "image " + std::to_string(index) + " is " + std::to_string(w) + " x " + std::to_string(h) +
                           " pixels; a model's images may be at most " + std::to_string(GltfImporter::kMaxImageSide) +
                           " a side and " + std::to_string(GltfImporter::kMaxPixels) + " pixels in all";
            if (err) *err += b->lastError;
            return false;
        }
        // Taken off before decoding and shared by the model's images. With 100 pixels left, an 8 x
        // 8 image leaves 36, and a second 8 x 8 image is then refused.
        b->pixelsLeft -= pixels;
    }
    PixelImage px;
    std::string why;
    if (!loadImageFromMemory(bytes, size_t(size), px, &why)) {
        if (err) *err += "image " + std::to_string(index) + " cannot be decoded: " + why;
        return false;
    }
    image->width = px.width;
    image->height = px.height;
    // These fields describe the decoded result, not the source picture. GltfConverter::texture
    // accepts only four 8-bit components with width * height * 4 bytes, so they must keep matching
    // the layout in px.rgba.
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(px.rgba);
    return true;
}

// The binary container, checked before the reader sees it: the header's length is the file's, and
// every chunk lies inside it. Empty when it is sound, else what is wrong. `json` is set to the JSON chunk.
std::string checkGlb(const std::vector<unsigned char>& bytes, std::string_view& json) {
    // The caller must have made sure that four bytes follow `at`. They are copied out because a
    // chunk may start at an offset that is not aligned for a uint32_t.
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;  // little-endian, as the format and every platform the game runs on
    };
    if (bytes.size() < 12)
        return "a binary glTF file has a 12-byte header, the file has " + std::to_string(bytes.size());
    if (u32(4) != 2) return "binary glTF version " + std::to_string(u32(4)) + " (this reader reads version 2)";
    // The lengths must be equal, so a file cut short and one with extra bytes at its end are both
    // refused.
    if (u32(8) != bytes.size())
        return "the header gives a length of " + std::to_string(u32(8)) + " bytes, the file has " +
               std::to_string(bytes.size());
    size_t at = 12;
    bool haveJson = false;
    // Each chunk is an 8-byte header (length, type) and its data. In a file of 168 bytes, a first
    // chunk of 100 bytes starts at 12, the second at 12 + 8 + 100 = 120, and its 40 bytes end at
    // 168, which ends the loop.
    for (int chunk = 0; at < bytes.size(); ++chunk) {
        const std::string which = "chunk " + std::to_string(chunk) + " at byte " + std::to_string(at);
        if (bytes.size() - at < 8) return which + ": its 8-byte header is cut short";
        const size_t length = u32(at);
        const uint32_t type = u32(at + 4);
        // Compared by subtraction, so that a huge length is refused before it is added to
        // anything. The check above leaves at least 8 bytes after `at`, so the right-hand side
        // cannot go below zero.
        if (length > bytes.size() - at - 8)
            return which + ": " + std::to_string(length) + " bytes of data, but only " +
                   std::to_string(bytes.size() - at - 8) + " follow";
        if (chunk == 0) {
            if (type != 0x4E4F534Au) return which + " is not the JSON chunk";
            // A view into `bytes`, not a copy: the caller has to keep the vector alive and
            // unchanged while it uses `json`.
            json = std::string_view(reinterpret_cast<const char*>(bytes.data() + at + 8), length);
            haveJson = true;
        } else if (chunk == 1 && type != 0x004E4942u) {
            return which + " is not a BIN chunk (other chunks are not read)";
        }
        at += 8 + length;
    }
    // Reached by a file that is just the 12-byte header, for which the loop does not run at all.
    if (!haveJson) return "the file has no JSON chunk";
    return {};
}

// Counts what the JSON asks the reader to build, before it builds any of it: the reader holds every
// node, mesh, accessor ... in memory, so a few megabytes of "{}," can cost gigabytes. Past a budget the
// walk stops with the reason. Malformed JSON is left to the reader, whose message says where.
class GltfBudget final : public nlohmann::json::json_sax_t {
public:
    // Set only when a budget is passed. It stays empty for malformed JSON too, and that is how
    // run() tells "too large" from "let the reader report it".
    std::string exceeded;

    // Returning false from a handler stops the parse. Scalars go straight to value(); objects and
    // arrays reach it through open(), so they count as values as well. Keys do not count.
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        // Remembered because the parser announces the key before its value: if an array comes
        // next, open() needs the name to know what the array holds. A key arrives only inside an
        // open object, so the stack is not empty here.
        stack_.back().key = k;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
    // One container that is open at the moment. Inside {"meshes":[{"primitives":[ the stack holds
    // the root object with key "meshes", an array with inside "meshes", an object with key
    // "primitives", and an array with inside "primitives".
    struct Level {
        bool array = false;
        std::string key;     // an object's last key
        std::string inside;  // an array: the key it is the value of
        size_t count = 0;    // an array: elements so far
    };
    std::vector<Level> stack_;
    size_t values_ = 0;
    // Totals per kind of part over the whole document, not per array: 1000 meshes with 1000
    // primitives each count as 1,000,000 primitives. The transparent comparison lets find() take a
    // string_view without building a string.
    std::map<std::string, size_t, std::less<>> totals_;

    bool fail(std::string why) {
        exceeded = std::move(why);
        return false;
    }
    // Every value counts; one in an array of the model's parts counts towards that part's budget.
    bool value() {
        if (++values_ > GltfImporter::kMaxJsonValues)
            return fail("its JSON holds more than " + std::to_string(GltfImporter::kMaxJsonValues) + " values");
        // The value of an object's key is no element of a list, so it counts only towards the
        // total number of values.
        if (stack_.empty() || !stack_.back().array) return true;
        const Level& a = stack_.back();
        ++stack_.back().count;
        // An element is counted before it is pushed, so for an array directly under the root the
        // stack holds exactly the root and that array. This keeps the "nodes" list inside a scene
        // from being taken for the model's own node list.
        const bool top = stack_.size() == 2;  // an array that is a value of the root object
        if (top && a.inside == "nodes") {
            if (a.count > GltfImporter::kMaxNodes)
                return fail("it has more than " + std::to_string(GltfImporter::kMaxNodes) +
                            " nodes (the content's object budget)");
            return true;
        }
        static constexpr std::string_view kParts[] = {"accessors", "animations", "bufferViews", "buffers",
                                                      "cameras",   "images",     "materials",   "meshes",
                                                      "samplers",  "scenes",     "skins",       "textures"};
        static constexpr std::string_view kNested[] = {"primitives", "targets", "channels", "children"};
        std::string_view part;
        if (top) {
            for (std::string_view k : kParts)
                if (a.inside == k) part = k;
        } else {
            for (std::string_view k : kNested)
                if (a.inside == k) part = k;
            // "samplers" names two things in glTF: texture samplers at the top and key data inside
            // an animation. A name of its own keeps the second from being added to the first one's
            // total.
            if (a.inside == "samplers") part = "animation samplers";
        }
        // Other arrays, such as an accessor's "min" or a node's "matrix", have no budget beyond
        // the total number of values.
        if (part.empty()) return true;
        // readNodes lets a node have one parent at most, so the child entries of a valid file are
        // fewer than its nodes and the node limit fits them all together.
        const size_t limit = part == "children" ? GltfImporter::kMaxNodes : GltfImporter::kMaxParts;
        auto it = totals_.find(part);
        if (it == totals_.end()) it = totals_.emplace(std::string(part), 0).first;
        if (++it->second > limit)
            return fail("it has more than " + std::to_string(limit) + " " + std::string(part) + " in all");
        return true;
    }
    bool open(bool array) {
        // Counted before the push, while the top of the stack is still the enclosing container;
        // afterwards the new container would be counted as an element of itself.
        if (!value()) return false;
        if (stack_.size() >= size_t(GltfImporter::kMaxJsonDepth))
            return fail("its JSON is nested more than " + std::to_string(GltfImporter::kMaxJsonDepth) + " deep");
        Level l;
        l.array = array;
        // An array directly inside another array has no key of its own. Its `inside` stays empty,
        // so its elements fall under no part's budget.
        if (array && !stack_.empty() && !stack_.back().array) l.inside = stack_.back().key;
        stack_.push_back(std::move(l));
        return true;
    }
    bool close() {
        if (!stack_.empty()) stack_.pop_back();
        return true;
    }
};

const char* typeName(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR:
            return "SCALAR";
        case TINYGLTF_TYPE_VEC2:
            return "VEC2";
        case TINYGLTF_TYPE_VEC3:
            return "VEC3";
        case TINYGLTF_TYPE_VEC4:
            return "VEC4";
        case TINYGLTF_TYPE_MAT4:
            return "MAT4";
        default:
            return "another type";
    }
}

}  // namespace

// Turns tinygltf's model into ours; a friend of Model.
class GltfConverter {
public:
    // Holds references to the context, the source and the target, so all three must outlive the
    // converter. GltfImporter::run uses it as a temporary within one statement.
    GltfConverter(LoadContext& ctx, const tg::Model& src, Model& dst, std::string name)
        : ctx_(ctx), src_(src), dst_(dst), name_(std::move(name)) {}

    // The order matters: readDrawables looks up materials and nodes by index, and readClips needs
    // the node paths from readNodes and the blend-shape counts of the meshes built by
    // readDrawables.
    void run() {
        readMaterials();
        readNodes();
        readDrawables();
        readClips();
    }

private:
    // ---- accessors -------------------------------------------------------------------------------------
    struct View {
        // Points at the first element, inside a buffer owned by src_; a View owns nothing.
        const uint8_t* data = nullptr;
        size_t count = 0;
        // Bytes from the start of one element to the start of the next. It is larger than an
        // element when attributes are interleaved: a float position and a float normal side by
        // side give 24 for both.
        size_t stride = 0;
        int componentType = 0;
        int components = 0;
        // When set, component() scales integers to the range 0..1, or -1..1 for signed types.
        bool normalized = false;
    };

    // One allowance for the whole model, which spend() lowers and nothing refills. It is charged
    // per read, not per accessor, so one accessor read by ten primitives costs ten times its size.
    size_t decodedLeft_ = GltfImporter::kMaxDecodedBytes;
    void spend(size_t bytes, const std::string& what) {
        // Checked before the subtraction, which would wrap to a huge allowance otherwise. Like the
        // other checks in this class, it relies on ctx_.fail not returning.
        if (bytes > decodedLeft_)
            ctx_.fail(what + " would take the model past the " + std::to_string(GltfImporter::kMaxDecodedBytes) +
                      " bytes of vertex, index, key and blend-shape data a model may build");
        decodedLeft_ -= bytes;
    }

    [[noreturn]] void failAccessor(int index, const std::string& what, const std::string& message) {
        const std::string text = "accessor " + std::to_string(index) + " (" + what + "): " + message;
        ctx_.fail(text);
        // The function is declared not to return, and this throw keeps that promise to the
        // compiler whatever ctx_.fail is declared as.
        throw ContentLoadError(text);
    }

    // Follows accessor, buffer view and buffer, and returns only when the elements lie inside the
    // buffer. component() and integer() do no range checks of their own, so their callers must
    // keep the element below `count` and the component below `components` of the View returned
    // here.
    View view(int index, const std::string& what, std::initializer_list<int> types) {
        if (index < 0 || size_t(index) >= src_.accessors.size())
            ctx_.fail(what + " names accessor " + std::to_string(index) + " but the file has " +
                      std::to_string(src_.accessors.size()));
        const tg::Accessor& a = src_.accessors[size_t(index)];
        // A sparse accessor replaces some elements of its base data. Reading the base alone would
        // give wrong values without a word, so it is refused.
        if (a.sparse.isSparse) failAccessor(index, what, "sparse accessors are not supported");
        if (std::find(types.begin(), types.end(), a.type) == types.end()) {
            std::string want;
            for (int t : types) want += (want.empty() ? "" : " or ") + std::string(typeName(t));
            failAccessor(index, what, std::string("is ") + typeName(a.type) + ", expected " + want);
        }
        const int compSize = tg::GetComponentSizeInBytes(uint32_t(a.componentType));
        const int comps = tg::GetNumComponentsInType(uint32_t(a.type));
        if (compSize <= 0 || comps <= 0) failAccessor(index, what, "has an unknown component type");
        if (a.bufferView < 0 || size_t(a.bufferView) >= src_.bufferViews.size())
            failAccessor(index, what,
                         "names buffer view " + std::to_string(a.bufferView) + " but the file has " +
                             std::to_string(src_.bufferViews.size()));
        const tg::BufferView& bv = src_.bufferViews[size_t(a.bufferView)];
        if (bv.buffer < 0 || size_t(bv.buffer) >= src_.buffers.size())
            failAccessor(index, what,
                         "its buffer view names buffer " + std::to_string(bv.buffer) + " but the file has " +
                             std::to_string(src_.buffers.size()));
        const tg::Buffer& buf = src_.buffers[size_t(bv.buffer)];
        // Checked by subtraction, so huge counts or offsets in a damaged file cannot wrap around.
        if (bv.byteLength > buf.data.size() || bv.byteOffset > buf.data.size() - bv.byteLength)
            failAccessor(index, what,
                         "buffer view " + std::to_string(a.bufferView) + " runs past the end of buffer " +
                             std::to_string(bv.buffer) + " (" + std::to_string(buf.data.size()) + " bytes)");
        const size_t elem = size_t(compSize) * size_t(comps);
        // A stride of 0 means the elements are packed tightly, so three floats step by 12 bytes.
        const size_t stride = bv.byteStride ? bv.byteStride : elem;
        if (stride < elem) failAccessor(index, what, "its buffer view's stride is smaller than one element");
        if (a.count > 0) {
            // The last element must end inside the view. With a view of 100 bytes, offset 4,
            // elements of 12 and a stride of 16, (100 - 4 - 12) / 16 is 5, so 6 elements fit: the
            // sixth spans bytes 84 to 96, and a seventh would start at 100.
            const bool fits = a.byteOffset <= bv.byteLength && elem <= bv.byteLength - a.byteOffset &&
                              a.count - 1 <= (bv.byteLength - a.byteOffset - elem) / stride;
            if (!fits)
                failAccessor(index, what,
                             std::to_string(a.count) + " elements from byte " + std::to_string(a.byteOffset) +
                                 " do not fit in buffer view " + std::to_string(a.bufferView) + " (" +
                                 std::to_string(bv.byteLength) + " bytes)");
        }
        // What reading it will build, counted before it is built: many parts can read one large accessor.
        spend(a.count * size_t(comps) * sizeof(float), "accessor " + std::to_string(index) + " (" + what + ")");
        View v;
        v.data = buf.data.data() + bv.byteOffset + a.byteOffset;
        v.count = a.count;
        v.stride = stride;
        v.componentType = a.componentType;
        v.components = comps;
        v.normalized = a.normalized;
        return v;
    }

    // One component of element `i` as a float. Wider types are copied out with memcpy because data
    // in the file need not be aligned for them. A normalised unsigned byte of 255 gives 1, an
    // unnormalised one gives 255.
    static float component(const View& v, size_t i, int c) {
        const uint8_t* p = v.data + i * v.stride;
        switch (v.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p + c * 4, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
                const float x = float(p[c]);
                return v.normalized ? x / 255.f : x;
            }
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const float x = float(int8_t(p[c]));
                // A signed byte reaches one step further below zero than above: -128 / 127 is
                // about -1.008, which is brought back to -1.
                return v.normalized ? std::max(x / 127.f, -1.f) : x;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t s;
                std::memcpy(&s, p + c * 2, 2);
                return v.normalized ? float(s) / 65535.f : float(s);
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t s;
                std::memcpy(&s, p + c * 2, 2);
                return v.normalized ? std::max(float(s) / 32767.f, -1.f) : float(s);
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                uint32_t u;
                std::memcpy(&u, p + c * 4, 4);
                // A float holds whole numbers exactly only up to 16,777,216, one reason why vertex
                // indices are read with integer() instead.
                return float(u);
            }
            default:
                return 0.f;
        }
    }

    // Whole numbers, for joint numbers and vertex indices, where the normalised flag plays no
    // part. Both uses call requireComponent first with unsigned types only, so the default case is
    // not reached from them.
    static uint32_t integer(const View& v, size_t i, int c) {
        const uint8_t* p = v.data + i * v.stride;
        switch (v.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return p[c];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t s;
                std::memcpy(&s, p + c * 2, 2);
                return s;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                uint32_t u;
                std::memcpy(&u, p + c * 4, 4);
                return u;
            }
            default:
                return 0;
        }
    }

    static std::string componentName(int type) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_BYTE:
                return "BYTE";
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return "UNSIGNED_BYTE";
            case TINYGLTF_COMPONENT_TYPE_SHORT:
                return "SHORT";
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                return "UNSIGNED_SHORT";
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                return "UNSIGNED_INT";
            case TINYGLTF_COMPONENT_TYPE_FLOAT:
                return "FLOAT";
            default:
                return std::to_string(type);
        }
    }

    // The refusal names what the file has and what this reader reads in its place.
    void requireComponent(int index, const View& v, const std::string& what, std::initializer_list<int> allowed) {
        // A check apart from view() because the accepted types depend on the use: joint numbers
        // may be bytes or shorts, indices may also be 32-bit, and positions must be floats.
        if (std::find(allowed.begin(), allowed.end(), v.componentType) != allowed.end()) return;
        std::string want;
        for (int t : allowed) want += (want.empty() ? "" : " or ") + componentName(t);
        failAccessor(index, what,
                     "its components are " + componentName(v.componentType) + (v.normalized ? " (normalised)" : "") +
                         "; this reader reads " + want + " here");
    }

    // Reads positions, normals and blend-shape deltas. The mirror is applied here, so callers must
    // not apply it again. An `expectCount` of size_t(-1) accepts any length; it is used for
    // POSITION, whose count then sets what the primitive's other attributes must have.
    std::vector<Vec3> readVec3(int index, const std::string& what, size_t expectCount) {
        const View v = view(index, what, {TINYGLTF_TYPE_VEC3});
        requireComponent(index, v, what, {TINYGLTF_COMPONENT_TYPE_FLOAT});
        if (expectCount != size_t(-1) && v.count != expectCount)
            failAccessor(index, what,
                         "has " + std::to_string(v.count) + " elements, expected " + std::to_string(expectCount));
        std::vector<Vec3> out(v.count);
        for (size_t i = 0; i < v.count; ++i)
            out[i] = mirror(Vec3(component(v, i, 0), component(v, i, 1), component(v, i, 2)));
        return out;
    }

    // Returns the components in one flat row, so 10 VEC4 elements make 40 floats. Nothing is
    // mirrored, since this method does not know what the numbers mean; readClips flips the signs
    // afterwards.
    std::vector<float> readFloats(int index, const std::string& what, std::initializer_list<int> types) {
        const View v = view(index, what, types);
        std::vector<float> out(v.count * size_t(v.components));
        for (size_t i = 0; i < v.count; ++i)
            for (int c = 0; c < v.components; ++c) out[i * size_t(v.components) + size_t(c)] = component(v, i, c);
        return out;
    }

    // ---- materials -------------------------------------------------------------------------------------
    std::shared_ptr<Texture> texture(int index, const std::string& what) {
        // A negative index means that the material has no such texture, which is no error.
        if (index < 0) return nullptr;
        if (size_t(index) >= src_.textures.size())
            ctx_.fail(what + " names texture " + std::to_string(index) + " but the file has " +
                      std::to_string(src_.textures.size()));
        const int source = src_.textures[size_t(index)].source;
        if (source < 0 || size_t(source) >= src_.images.size())
            ctx_.fail("texture " + std::to_string(index) + " names image " + std::to_string(source) +
                      " but the file has " + std::to_string(src_.images.size()));
        // Kept by image, not by texture: two glTF textures over one image share one Texture, and
        // the pixels are copied once. The texture's sampler settings are not read here.
        auto it = textures_.find(source);
        if (it != textures_.end()) return it->second;
        const tg::Image& img = src_.images[size_t(source)];
        // A 2 x 2 image must hold exactly 16 bytes. This is the layout decodeImage leaves behind;
        // an image without pixels, or with another layout, is refused.
        if (img.width <= 0 || img.height <= 0 || img.component != 4 || img.bits != 8 ||
            img.image.size() != size_t(img.width) * size_t(img.height) * 4)
            ctx_.fail("image " + std::to_string(source) + " has no 8-bit RGBA pixels");
        PixelImage px;
        px.width = img.width;
        px.height = img.height;
        px.rgba = img.image;
        auto t = Texture::fromImage(std::move(px), name_ + "#image" + std::to_string(source));
        textures_[source] = t;
        return t;
    }

    // Adds one material per source material, in the same order, because buildMesh uses a
    // primitive's material number directly as an index into dst_.materials_. Leaving one out would
    // shift those after it.
    void readMaterials() {
        for (size_t i = 0; i < src_.materials.size(); ++i) {
            const tg::Material& m = src_.materials[i];
            const std::string label = m.name.empty() ? "material" + std::to_string(i) : m.name;
            auto mat = Material::create(ShaderKind::Lit, Color{}, name_ + "#" + label);
            const auto& f = m.pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4)
                mat->color = Color{linearToSrgb(f[0]), linearToSrgb(f[1]), linearToSrgb(f[2]), float(f[3])};
            if (m.extensions.count("KHR_materials_unlit")) mat->shader = ShaderKind::Unlit;
            if (m.alphaMode == "BLEND") mat->transparent = true;
            // Emission is set only when some channel is above 0, so a material with black
            // emission, which adds no light, does not get the property at all.
            if (m.emissiveFactor.size() == 3 &&
                (m.emissiveFactor[0] > 0 || m.emissiveFactor[1] > 0 || m.emissiveFactor[2] > 0))
                mat->setColor(Material::kEmission,
                              Color{linearToSrgb(m.emissiveFactor[0]), linearToSrgb(m.emissiveFactor[1]),
                                    linearToSrgb(m.emissiveFactor[2]), 1.f});
            mat->texture = texture(m.pbrMetallicRoughness.baseColorTexture.index, "material " + inQuotes(label));
            dst_.materials_.push_back(std::move(mat));
        }
    }

    // Made on first use and shared by the primitives that name no material. It stays out of
    // dst_.materials_, whose positions have to match the file's numbering.
    std::shared_ptr<Material> defaultMaterial() {
        if (!defaultMaterial_) defaultMaterial_ = Material::create(ShaderKind::Lit, Color{}, name_ + "#default");
        return defaultMaterial_;
    }

    // ---- nodes -----------------------------------------------------------------------------------------
    static std::string nodeName(const tg::Node& n, size_t i) {
        // An unnamed node takes its index, so the node at index 3 becomes "Node3". The result is
        // therefore not empty, which the cycle check in readNodes depends on.
        std::string s = n.name.empty() ? "Node" + std::to_string(i) : n.name;
        std::replace(s.begin(), s.end(), '/', '_');  // a slash would split the node's path
        return s;
    }

    // Copies transforms and links parents, picks the roots, then walks the trees twice: from the
    // parentless nodes, to build paths and find cycles, and from the scene's roots, to count what
    // placing the model costs. Nodes keep the file's indices throughout, since skins, drawables
    // and clips refer to them by number.
    void readNodes() {
        const size_t n = src_.nodes.size();
        // Sized before the loop because a node sets the parent of its children, and a child may
        // come later in the file. It also keeps the references into the vector valid.
        dst_.nodes_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const tg::Node& s = src_.nodes[i];
            ModelNode& d = dst_.nodes_[i];
            d.name = nodeName(s, i);
            const std::string what = "node " + std::to_string(i) + " " + inQuotes(d.name);
            if (!s.matrix.empty()) {
                if (s.matrix.size() != 16) ctx_.fail(what + ": a matrix has 16 numbers");
                Mat4 m;
                // The file lists matrices column by column, and the first subscript is the column:
                // number 12 goes to m[3][0], the x of the translation.
                for (int k = 0; k < 16; ++k) m[k / 4][k % 4] = float(s.matrix[size_t(k)]);
                m = mirror(m);
                Vec3 skew;
                Vec4 persp;
                // The parts for skew and perspective are dropped, since the node keeps only
                // position, rotation and scale.
                glm::decompose(m, d.scale, d.rotation, d.position, skew, persp);
            } else {
                if (s.translation.size() == 3)
                    d.position =
                        mirror(Vec3(float(s.translation[0]), float(s.translation[1]), float(s.translation[2])));
                // glTF stores a quaternion as x, y, z, w, while Quat takes w first, so element 3
                // leads. Normalising removes the rounding of the file's numbers.
                if (s.rotation.size() == 4)
                    d.rotation = glm::normalize(mirror(
                        Quat(float(s.rotation[3]), float(s.rotation[0]), float(s.rotation[1]), float(s.rotation[2]))));
                // Scale is not mirrored: the sign change on both sides cancels out for scaling
                // along the axes.
                if (s.scale.size() == 3) d.scale = Vec3(float(s.scale[0]), float(s.scale[1]), float(s.scale[2]));
            }
            for (int c : s.children) {
                if (c < 0 || size_t(c) >= n)
                    ctx_.fail(what + " has child " + std::to_string(c) + " but the file has " + std::to_string(n) +
                              " nodes");
                // A negative parent means that no node has claimed this one yet. Refusing a second
                // claim, which also catches a child listed twice by one node, leaves at most one
                // parent per node, so what remains is trees and closed cycles.
                if (dst_.nodes_[size_t(c)].parent >= 0 || size_t(c) == i)
                    ctx_.fail("node " + std::to_string(c) + " is the child of more than one node");
                dst_.nodes_[size_t(c)].parent = int(i);
                d.children.push_back(c);
            }
            // readDrawables, buildMesh and skin() use these two numbers as indices without
            // checking them again.
            if (s.mesh >= 0 && size_t(s.mesh) >= src_.meshes.size())
                ctx_.fail(what + " names mesh " + std::to_string(s.mesh) + " but the file has " +
                          std::to_string(src_.meshes.size()));
            if (s.skin >= 0 && size_t(s.skin) >= src_.skins.size())
                ctx_.fail(what + " names skin " + std::to_string(s.skin) + " but the file has " +
                          std::to_string(src_.skins.size()));
        }
        // The default scene, or every parentless node when the file has no scene.
        if (!src_.scenes.empty()) {
            // Without a default scene in the file, the first one is taken.
            const int sc = src_.defaultScene >= 0 ? src_.defaultScene : 0;
            if (size_t(sc) >= src_.scenes.size())
                ctx_.fail("the default scene " + std::to_string(sc) + " does not exist");
            for (int r : src_.scenes[size_t(sc)].nodes) {
                if (r < 0 || size_t(r) >= n)
                    ctx_.fail("the scene names node " + std::to_string(r) + " but the file has " + std::to_string(n));
                // This can be tested only after the loop above has gone through the nodes, because
                // a later node may still claim this one as its child.
                if (dst_.nodes_[size_t(r)].parent >= 0)
                    ctx_.fail("the scene's root node " + std::to_string(r) + " is the child of another node");
                if (std::find(dst_.roots_.begin(), dst_.roots_.end(), r) != dst_.roots_.end())
                    ctx_.fail("the scene names node " + std::to_string(r) + " twice");
                dst_.roots_.push_back(r);
            }
        } else {
            for (size_t i = 0; i < n; ++i)
                if (dst_.nodes_[i].parent < 0) dst_.roots_.push_back(int(i));
        }
        // Paths from the instance root; nodes outside the scene keep paths from their own root. Walked with
        // a stack of its own, not by recursion: a chain of nodes as deep as the file allows must not
        // overflow the stack, and one deeper than content may nest is refused.
        std::vector<std::pair<int, int>> todo;  // node, depth
        size_t reached = 0;
        for (size_t i = 0; i < n; ++i) {
            // Starts one walk per tree. The nodes of a cycle each have a parent, so no walk starts
            // in one, and with a single parent per node no walk can enter one from outside.
            if (dst_.nodes_[i].parent >= 0) continue;
            dst_.nodes_[i].path = dst_.nodes_[i].name;
            todo.emplace_back(int(i), 1);
            while (!todo.empty()) {
                const auto [at, depth] = todo.back();
                todo.pop_back();
                ++reached;
                if (depth > GltfImporter::kMaxNodeDepth)
                    ctx_.fail("node " + std::to_string(at) + " " + inQuotes(dst_.nodes_[size_t(at)].name) +
                              " is nested more than " + std::to_string(GltfImporter::kMaxNodeDepth) + " deep");
                const ModelNode& d = dst_.nodes_[size_t(at)];
                for (int c : d.children) {
                    // The parent's path is complete by the time it is popped, so one step is
                    // enough: "Hips" with a child "Spine" gives "Hips/Spine".
                    dst_.nodes_[size_t(c)].path = d.path + "/" + dst_.nodes_[size_t(c)].name;
                    todo.emplace_back(c, depth + 1);
                }
            }
        }
        // With 5 nodes of which 3 and 4 name each other as children, the walks reach 3. Node 3 is
        // then the first with an empty path, and it is the one reported.
        if (reached != n)
            for (size_t i = 0; i < n; ++i)
                if (dst_.nodes_[i].path.empty())
                    ctx_.fail("node " + std::to_string(i) + " " + inQuotes(dst_.nodes_[i].name) +
                              " is its own ancestor (its children lead back to it)");
        // What placing the model costs the scene: its objects and how deep they nest.
        dst_.sceneObjects_ = 0;
        dst_.sceneDepth_ = 0;
        // The stack is empty again after the walks above, and cycles are ruled out, so this ends.
        // Two roots, one of them with two children, give 4 objects and a depth of 2. Nodes outside
        // the chosen scene are not counted.
        for (int r : dst_.roots_) {
            todo.emplace_back(r, 1);
            while (!todo.empty()) {
                const auto [at, depth] = todo.back();
                todo.pop_back();
                ++dst_.sceneObjects_;
                dst_.sceneDepth_ = std::max(dst_.sceneDepth_, depth);
                for (int c : dst_.nodes_[size_t(at)].children) todo.emplace_back(c, depth + 1);
            }
        }
    }

    // ---- meshes and skins ------------------------------------------------------------------------------
    struct Skin {
        // Node indices in the skin's own order. A vertex's joint number is a position in this
        // list, not a node index: with joints {7, 9}, joint 1 is node 9.
        std::vector<int> joints;
        // One matrix per joint in the same order, or the identity when the file gives none.
        std::vector<Mat4> bindPoses;
        int skeleton = -1;
    };

    // Converts a skin on first use and keeps it for later nodes. The reference stays valid while
    // other skins are added, because std::map does not move its elements. The index must be within
    // range, which readNodes has checked for the skins that nodes name.
    const Skin& skin(int index) {
        auto it = skins_.find(index);
        if (it != skins_.end()) return it->second;
        const tg::Skin& s = src_.skins[size_t(index)];
        const std::string what = "skin " + std::to_string(index) + (s.name.empty() ? "" : " " + inQuotes(s.name));
        if (s.joints.empty()) ctx_.fail(what + " has no joints");
        Skin k;
        for (int j : s.joints) {
            if (j < 0 || size_t(j) >= src_.nodes.size())
                ctx_.fail(what + " names joint node " + std::to_string(j) + " but the file has " +
                          std::to_string(src_.nodes.size()) + " nodes");
            k.joints.push_back(j);
        }
        if (s.skeleton >= 0 && size_t(s.skeleton) >= src_.nodes.size())
            ctx_.fail(what + " names skeleton node " + std::to_string(s.skeleton) + " which does not exist");
        k.skeleton = s.skeleton;
        k.bindPoses.assign(s.joints.size(), Mat4(1.f));
        if (s.inverseBindMatrices >= 0) {
            const std::string w = "inverse bind matrices of " + what;
            const View v = view(s.inverseBindMatrices, w, {TINYGLTF_TYPE_MAT4});
            requireComponent(s.inverseBindMatrices, v, w, {TINYGLTF_COMPONENT_TYPE_FLOAT});
            // Too few matrices would let the loop below read past the accessor. Spare ones at the
            // end are ignored.
            if (v.count < s.joints.size())
                failAccessor(
                    s.inverseBindMatrices, w,
                    "has " + std::to_string(v.count) + " matrices for " + std::to_string(s.joints.size()) + " joints");
            for (size_t j = 0; j < s.joints.size(); ++j) {
                Mat4 m;
                for (int c = 0; c < 16; ++c) m[c / 4][c % 4] = component(v, j, c);
                // The bind matrices must be in the same mirrored space as the vertices and the
                // nodes; left as they were, they would pull the skinned vertices away from their
                // bones.
                k.bindPoses[j] = mirror(m);
            }
        }
        return skins_.emplace(index, std::move(k)).first->second;
    }

    // Joins the primitives of a mesh into one set of vertex arrays, with one submesh and one entry
    // in `materials` for each primitive, in the same order. The arrays have to stay in step: after
    // each primitive, the normals, the position deltas and, with a skin, the bone weights are as
    // long as the positions, and optional data is padded to that end.
    std::shared_ptr<Mesh> buildMesh(int meshIndex, int skinIndex, std::vector<std::shared_ptr<Material>>& materials) {
        const tg::Mesh& sm = src_.meshes[size_t(meshIndex)];
        const std::string meshName = sm.name.empty() ? "mesh" + std::to_string(meshIndex) : sm.name;
        const Skin* sk = skinIndex >= 0 ? &skin(skinIndex) : nullptr;
        std::vector<Vec3> pos, nor;
        std::vector<Vec2> uv;
        std::vector<uint32_t> idx;
        std::vector<SubMesh> subs;
        std::vector<BoneWeight> weights;
        size_t targetCount = sm.primitives.empty() ? 0 : sm.primitives[0].targets.size();
        std::vector<BlendShape> shapes(targetCount);
        bool anyNormals = true;
        for (size_t p = 0; p < sm.primitives.size(); ++p) {
            const tg::Primitive& pr = sm.primitives[p];
            const std::string what = "mesh " + inQuotes(meshName) + " primitive " + std::to_string(p);
            // A mode of -1 means that the file set none, and it is treated as a triangle list,
            // glTF's default.
            if (pr.mode != TINYGLTF_MODE_TRIANGLES && pr.mode != -1) {
                static constexpr const char* kModes[] = {"POINTS",    "LINES",          "LINE_LOOP",   "LINE_STRIP",
                                                         "TRIANGLES", "TRIANGLE_STRIP", "TRIANGLE_FAN"};
                const std::string mode = pr.mode >= 0 && pr.mode < 7 ? std::string(" ") + kModes[pr.mode] : "";
                ctx_.fail(what + ": only triangle lists are drawn (mode " + std::to_string(pr.mode) + mode + ")");
            }
            auto attr = [&](const char* name) {
                auto it = pr.attributes.find(name);
                return it == pr.attributes.end() ? -1 : it->second;
            };
            const int posAcc = attr("POSITION");
            if (posAcc < 0) ctx_.fail(what + " has no POSITION attribute");
            // Where this primitive's vertices begin in the joined arrays. Its indices count from
            // its own first vertex and are moved up by this much.
            const uint32_t base = uint32_t(pos.size());
            std::vector<Vec3> pp = readVec3(posAcc, "POSITION of " + what, size_t(-1));
            const size_t n = pp.size();
            // Each vertex also gets a normal, a texture coordinate and an index, read or made.
            spend(n * (sizeof(Vec3) + sizeof(Vec2) + sizeof(uint32_t)), "the vertices of " + what);
            if (targetCount > 0) {
                // Every blend shape holds a delta per vertex: the product is what they cost, counted before
                // they are made.
                constexpr size_t perShape = sizeof(Vec3) * 2;  // position and normal deltas
                // Tested by division, because the product of the three could overflow. With 1000
                // bytes left, 24 per delta pair and 10 vertices, 1000 / 24 / 10 is 4: four shapes
                // take 960 bytes, a fifth would need 1200. The test for n guards the division by
                // zero.
                if (n > 0 && targetCount > decodedLeft_ / perShape / n)
                    ctx_.fail(what + ": " + std::to_string(targetCount) + " blend shapes over its " +
                              std::to_string(n) + " vertices take the model past the " +
                              std::to_string(GltfImporter::kMaxDecodedBytes) + " bytes of data a model may build");
                spend(targetCount * n * perShape, "the blend shapes of " + what);
            }
            pos.insert(pos.end(), pp.begin(), pp.end());
            if (const int a = attr("NORMAL"); a >= 0) {
                auto nn = readVec3(a, "NORMAL of " + what, n);
                nor.insert(nor.end(), nn.begin(), nn.end());
            } else {
                // One primitive without normals is enough to have them recalculated for the
                // finished mesh as a whole. The upward vectors only keep the array at the right
                // length until then.
                anyNormals = false;
                nor.resize(pos.size(), Vec3(0.f, 1.f, 0.f));
            }
            if (const int a = attr("TEXCOORD_0"); a >= 0) {
                const std::string w = "TEXCOORD_0 of " + what;
                const View v = view(a, w, {TINYGLTF_TYPE_VEC2});
                if (v.count != n)
                    failAccessor(
                        a, w, "has " + std::to_string(v.count) + " elements for " + std::to_string(n) + " positions");
                // Earlier primitives may have had no texture coordinates, so they are filled with
                // zeros first. If the first primitive had 100 vertices and none, this one's
                // coordinates start at entry 100, next to its positions.
                uv.resize(base);
                for (size_t i = 0; i < n; ++i) uv.emplace_back(component(v, i, 0), component(v, i, 1));
            } else if (!uv.empty()) {
                uv.resize(pos.size(), Vec2(0.f));
            }
            // With a skin, every primitive must bring joints and weights, or the bone weights
            // would no longer line up with the positions.
            if (sk) {
                const int ja = attr("JOINTS_0"), wa = attr("WEIGHTS_0");
                if (ja < 0 || wa < 0) ctx_.fail(what + " is drawn with a skin but has no JOINTS_0 and WEIGHTS_0");
                const std::string jw = "JOINTS_0 of " + what, ww = "WEIGHTS_0 of " + what;
                const View jv = view(ja, jw, {TINYGLTF_TYPE_VEC4});
                requireComponent(ja, jv, jw,
                                 {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
                const View wv = view(wa, ww, {TINYGLTF_TYPE_VEC4});
                if (jv.count != n || wv.count != n)
                    ctx_.fail(what + ": JOINTS_0 and WEIGHTS_0 need one element per position");
                for (size_t i = 0; i < n; ++i) {
                    BoneWeight bw;
                    for (int k = 0; k < 4; ++k) {
                        const uint32_t j = integer(jv, i, k);
                        const float w = component(wv, i, k);
                        // Files often leave leftover joint numbers in slots of weight 0. Only a
                        // slot that has an effect must name a joint of the skin; the others are
                        // set to bone 0, so that no number out of range reaches the mesh.
                        if (w > 0.f && j >= sk->joints.size())
                            failAccessor(ja, jw,
                                         "vertex " + std::to_string(i) + " names joint " + std::to_string(j) +
                                             " but the skin has " + std::to_string(sk->joints.size()));
                        bw.bone[size_t(k)] = uint16_t(w > 0.f ? j : 0);
                        bw.weight[size_t(k)] = w;
                    }
                    weights.push_back(bw);
                }
            }
            // The shapes belong to the joined mesh, and shape t gathers its deltas from target t
            // of each primitive, so the primitives must agree on the number.
            if (pr.targets.size() != targetCount)
                ctx_.fail(what + " has " + std::to_string(pr.targets.size()) + " blend shapes, the first primitive " +
                          std::to_string(targetCount));
            for (size_t t = 0; t < targetCount; ++t) {
                const auto& target = pr.targets[t];
                auto get = [&](const char* name) {
                    auto it = target.find(name);
                    return it == target.end() ? -1 : it->second;
                };
                BlendShape& bs = shapes[t];
                const std::string tw = "blend shape " + std::to_string(t) + " of " + what;
                if (const int a = get("POSITION"); a >= 0) {
                    auto d = readVec3(a, "POSITION of " + tw, n);
                    bs.deltaPositions.insert(bs.deltaPositions.end(), d.begin(), d.end());
                } else {
                    // A target without positions moves nothing, so this primitive's share is
                    // filled with zero deltas.
                    bs.deltaPositions.resize(pos.size(), Vec3(0.f));
                }
                if (const int a = get("NORMAL"); a >= 0) {
                    // Normal deltas stay empty until a primitive brings some. The vertices before
                    // it are then filled with zeros, and later primitives without any are padded
                    // below.
                    bs.deltaNormals.resize(base, Vec3(0.f));
                    auto d = readVec3(a, "NORMAL of " + tw, n);
                    bs.deltaNormals.insert(bs.deltaNormals.end(), d.begin(), d.end());
                } else if (!bs.deltaNormals.empty()) {
                    bs.deltaNormals.resize(pos.size(), Vec3(0.f));
                }
            }
            const uint32_t first = uint32_t(idx.size());
            if (pr.indices >= 0) {
                const std::string w = "indices of " + what;
                const View v = view(pr.indices, w, {TINYGLTF_TYPE_SCALAR});
                requireComponent(pr.indices, v, w,
                                 {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT});
                if (v.count % 3 != 0) failAccessor(pr.indices, w, "its count is not a multiple of 3");
                for (size_t i = 0; i < v.count; ++i) {
                    const uint32_t k = integer(v, i, 0);
                    // Compared with this primitive's own count, before `base` is added. With a
                    // base of 100, index 5 becomes 105; an index of n or more could otherwise land
                    // on a vertex of the next primitive without notice.
                    if (k >= n)
                        failAccessor(pr.indices, w,
                                     "index " + std::to_string(i) + " is " + std::to_string(k) + ", not below the " +
                                         std::to_string(n) + " positions");
                    idx.push_back(base + k);
                }
            } else {
                if (n % 3 != 0) ctx_.fail(what + ": without indices the position count must be a multiple of 3");
                // Without indices each run of three positions is a triangle, so the vertices are
                // simply numbered in order.
                for (size_t i = 0; i < n; ++i) idx.push_back(base + uint32_t(i));
            }
            // Triangle (0, 1, 2) becomes (0, 2, 1). Only the indices from `first` on are touched,
            // since those of earlier primitives have been turned already.
            for (size_t i = first; i + 2 < idx.size(); i += 3)
                std::swap(idx[i + 1], idx[i + 2]);  // the mirror's winding
            subs.push_back({first, uint32_t(idx.size()) - first});
            if (pr.material >= 0 && size_t(pr.material) >= dst_.materials_.size())
                ctx_.fail(what + " names material " + std::to_string(pr.material) + " but the file has " +
                          std::to_string(dst_.materials_.size()));
            materials.push_back(pr.material >= 0 ? dst_.materials_[size_t(pr.material)] : defaultMaterial());
        }
        // Blend-shape names: the common "targetNames" list in the mesh's extras.
        const tg::Value& names = sm.extras.Has("targetNames") ? sm.extras.Get("targetNames") : tg::Value();
        for (size_t t = 0; t < targetCount; ++t) {
            // The numbered name stays when the list is missing, too short, or holds something
            // other than a string at this place.
            shapes[t].name = "shape" + std::to_string(t);
            if (names.IsArray() && t < names.ArrayLen() && names.Get(int(t)).IsString())
                shapes[t].name = names.Get(int(t)).Get<std::string>();
        }
        auto mesh = std::make_shared<Mesh>(name_ + "#" + meshName);
        mesh->setPositions(std::move(pos));
        mesh->setNormals(std::move(nor));
        if (!uv.empty()) mesh->setUvs(std::move(uv));
        mesh->setIndices(std::move(idx));
        mesh->setSubMeshes(std::move(subs));
        if (sk) {
            // Bind poses and bone weights are stored in the mesh itself, which is why
            // readDrawables builds a separate mesh for each skin it is drawn with.
            mesh->setBindPoses(sk->bindPoses);
            mesh->setBoneWeights(std::move(weights));
        }
        for (auto& s : shapes) mesh->addBlendShape(std::move(s));
        // Done after the positions and the turned indices are set, since both shape the result,
        // and before the check, so that validate() sees the finished mesh.
        if (!anyNormals) mesh->recalculateNormals();
        if (std::string err = mesh->validate(); !err.empty()) ctx_.fail("mesh " + inQuotes(meshName) + ": " + err);
        return mesh;
    }

    // Gives each node with a mesh a drawable of its own, while the mesh behind it is built once
    // for each pair of mesh and skin and shared.
    void readDrawables() {
        for (size_t i = 0; i < src_.nodes.size(); ++i) {
            const tg::Node& s = src_.nodes[i];
            if (s.mesh < 0) continue;
            ModelDrawable d;
            // The skin is part of the key because the bind poses live in the mesh. Two nodes with
            // mesh 0 and no skin share the pair (0, -1); a third with mesh 0 and skin 1 gets
            // another mesh.
            const auto key = std::make_pair(s.mesh, s.skin);
            auto it = meshes_.find(key);
            if (it == meshes_.end()) {
                std::vector<std::shared_ptr<Material>> mats;
                auto m = buildMesh(s.mesh, s.skin, mats);
                it = meshes_.emplace(key, std::make_pair(m, std::move(mats))).first;
            }
            d.mesh = it->second.first;
            d.materials = it->second.second;
            if (s.skin >= 0) {
                const Skin& k = skin(s.skin);
                d.joints = k.joints;
                d.skeleton = k.skeleton;
            }
            const size_t shapes = d.mesh->blendShapes().size();
            const tg::Mesh& sm = src_.meshes[size_t(s.mesh)];
            // A node's own weights replace the mesh's defaults as a whole; the two lists are not
            // mixed.
            const std::vector<double>& w = !s.weights.empty() ? s.weights : sm.weights;
            if (!w.empty() && w.size() != shapes)
                ctx_.fail("node " + inQuotes(dst_.nodes_[i].name) + " gives " + std::to_string(w.size()) +
                          " blend-shape weights for " + std::to_string(shapes) + " blend shapes");
            // glTF gives blend-shape weights as fractions, and the drawable holds them in percent:
            // 0.5 becomes 50.
            for (double x : w) d.weights.push_back(float(x * 100.0));
            dst_.nodes_[i].drawable = int(dst_.drawables_.size());
            dst_.drawables_.push_back(std::move(d));
        }
    }

    // ---- clips -----------------------------------------------------------------------------------------
    void readClips() {
        // Turns each animation into a clip whose channels hold key times, a flat row of values and
        // the path of the node they move. Channels are checked against each other here, so that
        // the number of values fits the keys, the target's width and the interpolation.
        for (size_t a = 0; a < src_.animations.size(); ++a) {
            const tg::Animation& an = src_.animations[a];
            auto clip = std::make_shared<ModelClip>();
            clip->name = an.name.empty() ? "Clip" + std::to_string(a) : an.name;
            const std::string what = "clip " + inQuotes(clip->name);
            for (size_t c = 0; c < an.channels.size(); ++c) {
                const tg::AnimationChannel& ch = an.channels[c];
                const std::string cw = what + " channel " + std::to_string(c);
                if (ch.target_node < 0) continue;  // targets of extensions
                if (size_t(ch.target_node) >= dst_.nodes_.size())
                    ctx_.fail(cw + " animates node " + std::to_string(ch.target_node) + " which does not exist");
                if (ch.sampler < 0 || size_t(ch.sampler) >= an.samplers.size())
                    ctx_.fail(cw + " names sampler " + std::to_string(ch.sampler) + " but the clip has " +
                              std::to_string(an.samplers.size()));
                const tg::AnimationSampler& sa = an.samplers[size_t(ch.sampler)];
                ClipChannel out;
                // The clip refers to the node by path, not by index, in the form readNodes built
                // it.
                out.path = dst_.nodes_[size_t(ch.target_node)].path;
                if (ch.target_path == "translation") out.target = ClipTarget::Translation, out.width = 3;
                else if (ch.target_path == "rotation") out.target = ClipTarget::Rotation, out.width = 4;
                else if (ch.target_path == "scale") out.target = ClipTarget::Scale, out.width = 3;
                else if (ch.target_path == "weights") {
                    out.target = ClipTarget::Weights;
                    // The number of shapes comes from the node's built mesh, so the drawables must
                    // exist by now. Refusing a count of 0 also keeps the width above 0, without
                    // which the sign loop below would not advance.
                    const int d = dst_.nodes_[size_t(ch.target_node)].drawable;
                    const size_t shapes = d >= 0 ? dst_.drawables_[size_t(d)].mesh->blendShapes().size() : 0;
                    if (shapes == 0) ctx_.fail(cw + " animates blend-shape weights of a node without blend shapes");
                    out.width = uint32_t(shapes);
                } else {
                    ctx_.fail(cw + " animates \"" + ch.target_path + "\" (translation, rotation, scale or weights)");
                }
                if (sa.interpolation == "STEP") out.interpolation = ClipInterpolation::Step;
                else if (sa.interpolation == "CUBICSPLINE") out.interpolation = ClipInterpolation::CubicSpline;
                else if (sa.interpolation.empty() || sa.interpolation == "LINEAR")
                    out.interpolation = ClipInterpolation::Linear;
                else ctx_.fail(cw + ": unknown interpolation \"" + sa.interpolation + "\"");
                out.times = readFloats(sa.input, "key times of " + cw, {TINYGLTF_TYPE_SCALAR});
                // Written as "not greater or equal" so that a NaN next to another key fails as
                // well. Two keys at the same time are allowed.
                for (size_t k = 1; k < out.times.size(); ++k)
                    if (!(out.times[k] >= out.times[k - 1]))
                        failAccessor(sa.input, "key times of " + cw,
                                     "the times do not increase at key " + std::to_string(k));
                const int type = out.target == ClipTarget::Weights    ? TINYGLTF_TYPE_SCALAR
                                 : out.target == ClipTarget::Rotation ? TINYGLTF_TYPE_VEC4
                                                                      : TINYGLTF_TYPE_VEC3;
                out.values = readFloats(sa.output, "key values of " + cw, {type});
                // A cubic spline stores an incoming tangent, the value and an outgoing tangent for
                // each key. Ten rotation keys thus need 10 * 4 * 3 = 120 numbers, or 40 with
                // linear interpolation; ten keys for 2 blend shapes need 20.
                const size_t perKey = size_t(out.width) * (out.interpolation == ClipInterpolation::CubicSpline ? 3 : 1);
                if (out.values.size() != out.times.size() * perKey)
                    failAccessor(sa.output, "key values of " + cw,
                                 "has " + std::to_string(out.values.size()) + " numbers for " +
                                     std::to_string(out.times.size()) + " keys (expected " +
                                     std::to_string(out.times.size() * perKey) + ")");
                // Applies the signs of mirror() to values stored as x, y, z, w. Stepping by the
                // width also reaches the tangents of a cubic spline, which must be mirrored like
                // the values between them. Scales and weights stay as they are.
                for (size_t k = 0; k + out.width <= out.values.size(); k += out.width) {
                    float* v = &out.values[k];
                    if (out.target == ClipTarget::Translation) v[0] = -v[0];
                    else if (out.target == ClipTarget::Rotation) v[1] = -v[1], v[2] = -v[2];
                }
                // The times do not decrease, so the last one is the channel's greatest, and the
                // clip lasts as long as its longest channel.
                if (!out.times.empty()) clip->length = std::max(clip->length, out.times.back());
                clip->channels.push_back(std::move(out));
            }
            dst_.clips_.push_back(std::move(clip));
        }
    }

    LoadContext& ctx_;
    const tg::Model& src_;
    Model& dst_;
    std::string name_;
    std::shared_ptr<Material> defaultMaterial_;
    std::map<int, std::shared_ptr<Texture>> textures_;
    std::map<int, Skin> skins_;
    // Built meshes with their materials, by mesh and skin index; the skin is -1 for a node without
    // one.
    std::map<std::pair<int, int>, std::pair<std::shared_ptr<Mesh>, std::vector<std::shared_ptr<Material>>>> meshes_;
};

GltfImporter::GltfImporter(LoadContext& ctx, std::string path) : ctx_(ctx), path_(std::move(path)) {}

std::shared_ptr<Model> GltfImporter::run() {
    const std::filesystem::path file = ctx_.resolvePath(path_);
    // The loader's checked reader: a FIFO named as a model would hang start-up, a huge file would be read
    // whole before anything looked at it.
    const FileRead read = readRegularFile(file, kMaxFileBytes);
    if (!read) ctx_.fail("cannot read the file: " + read.error);
    const std::vector<unsigned char> bytes(read.text.begin(), read.text.end());

    // The kind of file is told by its first four bytes, not by its extension.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    // For a text file this views the whole text; checkGlb points it at the JSON chunk in `bytes`
    // instead. Both buffers live to the end of the function.
    std::string_view json(read.text);
    if (binary)
        if (std::string why = checkGlb(bytes, json); !why.empty()) ctx_.fail("not a readable glTF file: " + why);
    GltfBudget budget;
    // The result is ignored on purpose: false may mean a passed budget or malformed JSON, and only
    // the first sets `exceeded`. Malformed JSON goes on to tinygltf, which says what is wrong.
    nlohmann::json::sax_parse(json, &budget);
    if (!budget.exceeded.empty()) ctx_.fail("the model is too large: " + budget.exceeded);

    FsBridge bridge{&ctx_, {}};
    // The main file counts towards the bytes a model may read. The min keeps the subtraction from
    // wrapping if a single file is allowed to be larger than the whole budget.
    bridge.bytesLeft -= std::min(bridge.bytesLeft, bytes.size());
    tg::TinyGLTF reader;
    // Both callbacks get the address of this one bridge, so files and images draw on the same
    // allowances and report into the same lastError. The bridge must stay alive until loading is
    // done.
    reader.SetFsCallbacks(tg::FsCallbacks{bridgeExists, bridgeExpand, bridgeRead, bridgeWrite, &bridge});
    reader.SetImageLoader(decodeImage, &bridge);
    tg::Model src;
    std::string err, warn;
    // Taken from the path as given, not the resolved one, because the bridge resolves each path
    // itself. "body.bin" named by "models/body.gltf" reaches it as "models/body.bin".
    const std::string baseDir = std::filesystem::path(path_).parent_path().generic_string();
    const bool ok = binary
                        ? reader.LoadBinaryFromMemory(&src, &err, &warn, bytes.data(), unsigned(bytes.size()), baseDir)
                        : reader.LoadASCIIFromString(&src, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                     unsigned(bytes.size()), baseDir);
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        std::replace(err.begin(), err.end(), '\n', ' ');
        // The bridge's reason stands alone when tinygltf gave none. Otherwise it is added in
        // brackets, unless the text holds it already, as it does when bridgeRead has written it to
        // both.
        if (err.empty()) err = bridge.lastError;
        else if (!bridge.lastError.empty() && err.find(bridge.lastError) == std::string::npos)
            err += " (" + bridge.lastError + ")";
        ctx_.fail("not a readable glTF file: " + err);
    }
    auto model = std::make_shared<Model>();
    model->name = path_;
    // The converter fills the model in place. If it fails by throwing, the half-filled model is
    // released with its shared_ptr and the caller gets nothing.
    GltfConverter(ctx_, src, *model, path_).run();
    return model;
}

}  // namespace nb

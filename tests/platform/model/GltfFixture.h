#pragma once
// Writes small glTF files for the model tests: a JSON document and its binary buffer beside it.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace nb::test {

class GltfFixture {
public:
    nlohmann::json doc = {{"asset", {{"version", "2.0"}}}};

    // Appends numbers to the buffer and returns the index of an accessor over them.
    int floats(const std::vector<float>& v, const char* type, size_t perElement) {
        // 5126 is glTF's code for 32-bit floats. The count is in elements: nine floats as VEC3
        // make 3. perElement has to match type, and a remainder would be dropped by the division.
        return add(v.data(), v.size() * 4, 5126, v.size() / perElement, type);
    }
    // 5123 is glTF's code for unsigned 16-bit integers.
    int u16(const std::vector<uint16_t>& v, const char* type, size_t perElement) {
        return add(v.data(), v.size() * 2, 5123, v.size() / perElement, type);
    }

    // Two bones (Root at the origin, Tip one unit up) skinning a triangle, a "Lift" blend shape and a
    // "Wave" clip moving the tip, turning the root and animating the weight.
    void skinnedTriangle() {
        const int pos = floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
        const int idx = u16({0, 1, 2}, "SCALAR", 1);
        // Four joint slots per vertex, of which the weights use just the first: vertices 0 and 1
        // follow joint 0, vertex 2 follows joint 1. These numbers index the skin's joint list, not
        // the nodes.
        const int joints = u16({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 4);
        const int weights = floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 4);
        // Morph targets hold offsets, not positions: at full weight the third vertex moves by one
        // along Z.
        const int lift = floats({0, 0, 0, 0, 0, 0, 0, 0, 1}, "VEC3", 3);
        // Matrices are stored by column, so the translation is in the last four numbers. The
        // second one moves by -1 in Y, undoing the Tip's rest position.
        const int ibm = floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,  //
                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                               "MAT4", 16);
        const int times = floats({0, 1}, "SCALAR", 1);
        const int tipMove = floats({0, 1, 0, 2, 1, 0}, "VEC3", 3);
        // Quaternions are stored x, y, z, w: first no turn, then 90 degrees about Y.
        const int rootTurn = floats({0, 0, 0, 1, 0, 0.7071068f, 0, 0.7071068f}, "VEC4", 4);
        const int weightKeys = floats({0, 1}, "SCALAR", 1);
        // The JSON library reads a brace list of name and value pairs as an object and other lists
        // as arrays, so the outer braces here make an array of one material.
        doc["materials"] = {{{"name", "Red"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}}}}};
        doc["meshes"] = {{{"name", "Tri"},
                          {"extras", {{"targetNames", {"Lift"}}}},
                          {"primitives",
                           {{{"attributes", {{"POSITION", pos}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}},
                             {"indices", idx},
                             {"material", 0},
                             {"targets", {{{"POSITION", lift}}}}}}}}};
        doc["skins"] = {{{"name", "Rig"}, {"joints", {1, 2}}, {"inverseBindMatrices", ibm}, {"skeleton", 1}}};
        // Nodes are referred to by their position in this list: the skin's joints 1 and 2 and the
        // animation targets 1, 2 and 3 break if it is reordered.
        doc["nodes"] = {{{"name", "Figure"}, {"children", {1, 3}}},
                        {{"name", "Root"}, {"children", {2}}},
                        {{"name", "Tip"}, {"translation", {0, 1, 0}}},
                        {{"name", "Body"}, {"mesh", 0}, {"skin", 0}, {"translation", {2, 0, 0}}}};
        doc["scenes"] = {{{"nodes", {0}}}};
        doc["scene"] = 0;
        doc["animations"] = {{{"name", "Wave"},
                              {"samplers",
                               {{{"input", times}, {"output", tipMove}},
                                {{"input", times}, {"output", rootTurn}},
                                {{"input", times}, {"output", weightKeys}}}},
                              {"channels",
                               {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "translation"}}}},
                                {{"sampler", 1}, {"target", {{"node", 1}, {"path", "rotation"}}}},
                                {{"sampler", 2}, {"target", {{"node", 3}, {"path", "weights"}}}}}}}};
    }

    // Writes name.gltf and name.bin into dir.
    void write(const std::filesystem::path& dir, const std::string& name) {
        doc["buffers"] = {{{"uri", name + ".bin"}, {"byteLength", bin.size()}}};
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete on return. Binary mode keeps the bytes from being altered as line ends.
        std::ofstream(dir / (name + ".gltf")) << doc.dump(1);
        std::ofstream(dir / (name + ".bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bin.data()), std::streamsize(bin.size()));
    }

    // Appends raw bytes (an image) to the buffer and returns the index of a buffer view over them.
    int rawView(const std::string& data) {
        while (bin.size() % 4) bin.push_back(0);
        const size_t offset = bin.size();
        bin.insert(bin.end(), data.begin(), data.end());
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", data.size()}});
        return int(doc["bufferViews"].size() - 1);
    }

    // The same as one binary file: header, JSON chunk and BIN chunk, each padded to four bytes.
    std::string glb() {
        doc["buffers"] = {{{"byteLength", bin.size()}}};
        std::string json = doc.dump();
        while (json.size() % 4) json += ' ';
        std::string data(bin.begin(), bin.end());
        while (data.size() % 4) data += '\0';
        std::string out = "glTF";
        auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
        u32(2);
        u32(uint32_t(12 + 8 + json.size() + 8 + data.size()));
        u32(uint32_t(json.size()));
        out += "JSON";
        out += json;
        u32(uint32_t(data.size()));
        out.append("BIN\0", 4);
        out += data;
        return out;
    }

private:
    // Pads to a multiple of 4 so that each block starts aligned for its type: the triangle's
    // indices end at byte 42, so the joints start at 44.
    int add(const void* data, size_t bytes, int componentType, size_t count, const char* type) {
        while (bin.size() % 4) bin.push_back(0);
        const size_t offset = bin.size();
        bin.resize(offset + bytes);
        std::memcpy(bin.data() + offset, data, bytes);
        // Each block gets a view and an accessor of its own, so the accessor refers to the view
        // just added. The first push_back turns the missing entry into an array.
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}});
        doc["accessors"].push_back({{"bufferView", doc["bufferViews"].size() - 1},
                                    {"componentType", componentType},
                                    {"count", count},
                                    {"type", type}});
        return int(doc["accessors"].size() - 1);
    }
    std::vector<uint8_t> bin;
};

}  // namespace nb::test

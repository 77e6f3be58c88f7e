// Reading X files: a skinned grid of 30,000 triangles, 36 bones and one
// animation set of 100 keys per channel, in text and in binary, through the
// reader, the mesh load, the attribute sort and the palette conversion (the
// platform's share of a model load).
#include "platform/XFile.h"
#include "platform/XFileWriter.h"
#include "platform/XMesh.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The grid has 151 columns by 101 rows of vertices, 15,251 in all, and 2 * 150 * 100 = 30,000
// triangles.
constexpr int kColumns = 150, kRows = 100, kBones = 36, kKeys = 100;

// Ends the list with ';' after its last value and puts ',' after the others. An empty list writes
// nothing, not even the closing ';'.
void WriteFloats(plat::XFileWriter& w, const std::vector<double>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        w.Float(values[i], i + 1 < values.size() ? ',' : ';');
}

std::vector<uint8_t> SkinnedGrid(plat::XFileWriter::Form form)
{
    plat::XFileWriter w(form);
    const int across = kColumns + 1, vertices = across * (kRows + 1);
    // The bone frames come first and side by side at the top level, so Body is child number kBones
    // of the loaded file. Load relies on that index.
    for (int b = 0; b < kBones; ++b) {
        w.Begin("Frame", "Bone" + std::to_string(b));
        w.End();
    }
    w.Begin("Frame", "Body");
    w.Begin("Mesh", "Grid");
    w.Int(vertices);
    for (int v = 0; v < vertices; ++v) {
        w.Float(v % across, ';');
        w.Float(v / across, ';');
        w.Float(0, v + 1 < vertices ? ',' : ';');
    }
    // The last vertex ended with its own ';', and this second one closes the vertex array.
    w.Separator(';');
    const int faces = 2 * kColumns * kRows;
    w.Int(faces);
    // Counts faces across both loops, because only the very last of the 30,000 takes ';' in place
    // of ','.
    int written = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int a = r * across + c;
            // The two triangles of a cell share the diagonal from a + 1 to a + across and wind the
            // same way. The first cell gives {0, 1, 151} and {1, 152, 151}.
            const int tris[2][3] = {{a, a + 1, a + across}, {a + 1, a + across + 1, a + across}};
            for (const auto& tri : tris) {
                w.Int(3);
                for (int k = 0; k < 3; ++k)
                    w.Int(tri[k], k < 2 ? ',' : ';');
                w.Separator(++written < faces ? ',' : ';');
            }
        }
    w.Begin("XSkinMeshHeader");
    // At most 2 weights per vertex, since a band feeds no more than two bones, and 6 as the bound
    // for a face of three such corners.
    w.Int(2);
    w.Int(6);
    w.Int(kBones);
    w.End();
    // Bone b holds the columns of its band, sharing the band edges with its neighbour.
    for (int b = 0; b < kBones; ++b) {
        std::vector<int> indices;
        std::vector<double> weights;
        for (int v = 0; v < vertices; ++v) {
            // Integer division maps columns 0 to 150 onto bands 0 to 35. Column 10 gives 360 / 151
            // = 2, so its vertices weigh 0.75 on bone 2 and 0.25 on bone 3.
            const int band = (v % across) * kBones / across;
            if (band == b || band == b - 1) {
                indices.push_back(v);
                weights.push_back(band == b ? 0.75 : 0.25);
            }
        }
        w.Begin("SkinWeights");
        w.String("Bone" + std::to_string(b));
        w.Int(static_cast<int64_t>(indices.size()));
        for (size_t i = 0; i < indices.size(); ++i)
            w.Int(indices[i], i + 1 < indices.size() ? ',' : ';');
        WriteFloats(w, weights);
        // An identity matrix as the bone's offset; the separator after it closes the matrix, as
        // WriteFloats has closed only the list of numbers.
        WriteFloats(w, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        w.Separator(';');
        w.End();
    }
    w.End();
    w.End();
    w.Begin("AnimationSet", "Bend");
    for (int b = 0; b < kBones; ++b) {
        w.Begin("Animation");
        w.Reference("Bone" + std::to_string(b));
        // In the X format key type 0 is a rotation, a quaternion of 4 values, and type 2 a
        // position of 3.
        for (const int type : {0, 2}) {
            const int values = type == 0 ? 4 : 3;
            w.Begin("AnimationKey");
            w.Int(type);
            w.Int(kKeys);
            for (int k = 0; k < kKeys; ++k) {
                w.Int(k * 10);
                w.Int(values);
                // Key 50 of a rotation, for example, stands at time 500 with the values 1, 0.5,
                // 0.5, 0.5.
                for (int i = 0; i < values; ++i)
                    w.Float(i == 0 ? 1.0 : 0.01 * k, i + 1 < values ? ',' : ';');
                w.Separator(k + 1 < kKeys ? ',' : ';');
            }
            w.Separator(';');
            w.End();
        }
        w.End();
    }
    w.End();
    return w.Finish();
}

void Load(benchmark::State& state, plat::XFileWriter::Form form)
{
    // The file is built and the templates are registered before the timed loop, so neither counts
    // towards the result.
    const std::vector<uint8_t> bytes = SkinnedGrid(form);
    plat::XFile file;
    if (!file.RegisterStandardTemplates(nullptr))
        std::abort();
    for (auto _ : state) {
        std::string error;
        auto xe = file.Load(bytes.data(), bytes.size(), &error);
        if (!xe)
            state.SkipWithError(error.c_str());
        const plat::XFileData* body = xe ? xe->GetChild(kBones) : nullptr;
        plat::XMesh mesh;
        // A failed load arrives here with body null, so this one test ends the loop for a bad file
        // and for a bad mesh.
        if (!body || !plat::LoadMeshFromX(*body->GetChild(0), &mesh, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        plat::OptimizeInplace(&mesh);
        plat::XBlendedMesh blended;
        if (!plat::ConvertToIndexedBlendedMesh(mesh, 32, &blended, &error))
            state.SkipWithError(error.c_str());
        // Uses the result, so that the compiler cannot drop the conversion as dead work.
        benchmark::DoNotOptimize(blended.combinations.size());
        state.counters["vertices"] = static_cast<double>(blended.mesh.vertices.size());
        state.counters["combinations"] = static_cast<double>(blended.combinations.size());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_XFileText(benchmark::State& state) { Load(state, plat::XFileWriter::Form::Text); }
void BM_XFileBinary(benchmark::State& state) { Load(state, plat::XFileWriter::Form::Binary); }
BENCHMARK(BM_XFileText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XFileBinary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

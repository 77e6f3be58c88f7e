// Images loaded ahead on worker threads: the textures made from prepared
// files are the textures the plain loads make (pixels, size, format, image
// information, name, sharing), and the log says exactly what it says without
// the workers, damaged and missing files included; without threads every
// load stays with the caller.
#include "engine/file/KestaFile.h"
#include "engine/file/KestaLzss.h"
#include "engine/file/KestaPackWriter.h"
#include "engine/gfx/KestaImagePrefetch.h"
#include "engine/gfx/KestaTexture.h"

#include "tests/engine/file/FileTestUtil.h"
#include "tests/engine/gfx/TextureTestSupport.h"
#include "tests/platform/ImageFixtures.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <random>
#include <string>
#include <vector>

using namespace plat;
using namespace enginetest;

namespace {

// What a load made: enough to tell two loads apart.
struct Loaded {
    bool made = false;
    std::string name;
    uint32_t width = 0, height = 0, imageWidth = 0, imageHeight = 0;
    Format format = FMT_UNKNOWN, imageFormat = FMT_UNKNOWN;
    std::vector<uint32_t> pixels;

    bool operator==(const Loaded& o) const
    {
        return made == o.made && name == o.name && width == o.width && height == o.height &&
               imageWidth == o.imageWidth && imageHeight == o.imageHeight && format == o.format &&
               imageFormat == o.imageFormat && pixels == o.pixels;
    }
};

class ImagePrefetchTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        UseLogFile();
        std::mt19937 random(62);
        const auto pick = [&random](uint32_t lo, uint32_t hi) {
            return std::uniform_int_distribution<uint32_t>(lo, hi)(random);
        };
        // Images of every kind of size (powers of two and not, one larger
        // than the device's textures may be), in the three kinds of file.
        const uint32_t sizes[][2] = {{1, 1}, {3, 5}, {64, 64}, {100, 60}, {257, 31}, {640, 480}, {5000, 2}};
        for (size_t i = 0; i < std::size(sizes); ++i) {
            const uint32_t w = sizes[i][0], h = sizes[i][1];
            std::vector<uint32_t> argb(size_t{w} * h);
            for (uint32_t& p : argb)
                p = pick(0, 5) == 0 ? 0xFFFF00FFu : static_cast<uint32_t>(random());
            const std::string base = "img/pic" + std::to_string(i);
            if (i % 3 == 0) {
                Write(base + ".png", imagetest::PngFromArgb(w, h, argb));
                files.push_back(base + ".png");
            } else if (i % 3 == 1) {
                Write(base + ".dds", imagetest::DdsFromArgb(w, h, argb));
                files.push_back(base + ".dds");
            } else {
                imagetest::TgaSpec tga;
                tga.width = static_cast<uint16_t>(w);
                tga.height = static_cast<uint16_t>(h);
                tga.pixels = imagetest::LeBytes(argb, 4);
                Write(base + ".tga", imagetest::WriteTga(tga));
                files.push_back(base + ".tga");
            }
        }
        // A file cut short, noise, a file that is not there, and a loose
        // file whose LZSS wrapping is damaged in front of a good archive
        // member of the same name (the plain load logs the damage and takes
        // the member).
        Bytes png = imagetest::PngFromArgb(16, 16, Solid(256, 0xFF204060));
        Write("img/cut.png", Bytes(png.begin(), png.begin() + png.size() / 2));
        Write("img/noise.png", filetest::RandomBytes(500, 3));
        std::vector<uint8_t> wrapped;
        ASSERT_TRUE(KestaLzss::Encode(png.data(), png.size(), &wrapped));
        wrapped.resize(wrapped.size() / 2);
        Write("img/wrapped.png", wrapped);
        Bytes pack;
        std::string error;
        ASSERT_TRUE(KestaFile::BuildPack({{"img/wrapped.png", png}}, &pack, &error)) << error;
        Write("data.bin", pack);
        ASSERT_TRUE(KestaFile::SetPackFile(0, "", "data.bin"));
        for (const char* f : {"img/cut.png", "img/noise.png", "img/none.png", "img/wrapped.png"})
            files.push_back(f);
        // Two loads of one file share their texture.
        files.push_back("img/pic0.png");
    }

    std::vector<KestaImagePrefetch::Request> Requests(int32_t formatCode, uint32_t colorKey) const
    {
        std::vector<KestaImagePrefetch::Request> requests;
        for (const std::string& f : files)
            requests.push_back({f.c_str(), formatCode, colorKey});
        return requests;
    }

    // Loads every file in order; returns what each load made, and the log
    // lines it wrote. The textures are released afterwards.
    std::vector<Loaded> LoadAll(int32_t formatCode, uint32_t colorKey, std::string* log)
    {
        const size_t logStart = LogText().size();
        std::vector<CTexture*> made;
        std::vector<Loaded> loaded;
        for (const std::string& f : files) {
            CTexture* t = KestaTexture::CreateFromFile(f.c_str(), formatCode, colorKey);
            made.push_back(t);
            Loaded l;
            if (t) {
                l.made = true;
                l.name = t->GetName();
                l.width = t->GetWidth();
                l.height = t->GetHeight();
                l.imageWidth = t->GetImageWidth();
                l.imageHeight = t->GetImageHeight();
                l.format = t->GetFormat();
                l.imageFormat = t->GetImageInfo().format;
                l.pixels = Pixels(t);
            }
            loaded.push_back(l);
        }
        *log = LogText().substr(logStart);
        for (CTexture* t : made)
            KestaTexture::Release(t);
        EXPECT_EQ(Textures().GetCount(), 0u);
        return loaded;
    }

    std::vector<std::string> files;
};

TEST_F(ImagePrefetchTest, PreparedFilesMakeTheSameTexturesAndLog)
{
    const struct {
        int32_t formatCode;
        uint32_t colorKey;
    } cases[] = {{FORMAT_TEXTURE32, 0}, {FORMAT_TEXTURE, 0xFFFF00FF}, {FORMAT_DIRECT, 0}, {FORMAT_TEXTURE16, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format code " << c.formatCode << ", key " << c.colorKey);
        std::string plainLog, preparedLog;
        const std::vector<Loaded> plain = LoadAll(c.formatCode, c.colorKey, &plainLog);
        ASSERT_TRUE(plain[0].made);
        ASSERT_FALSE(plain[files.size() - 5].made) << "the file cut short";
        std::vector<Loaded> prepared;
        {
            KestaImagePrefetch::Session session(Requests(c.formatCode, c.colorKey), 3);
            ASSERT_EQ(session.Workers(), 3u);
            session.WaitForWorkers();
            prepared = LoadAll(c.formatCode, c.colorKey, &preparedLog);
            // Every image that loads came prepared; the failures were left
            // to the loads.
            EXPECT_EQ(session.Handed(), 7u);
        }
        ASSERT_EQ(prepared.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_TRUE(prepared[i] == plain[i]) << files[i];
        EXPECT_EQ(preparedLog, plainLog);
    }
}

TEST_F(ImagePrefetchTest, LoadsTakeOnlyWhatWasAskedFor)
{
    // The workers prepared 32-bit textures; loads of 16-bit ones, with a
    // colour key, or of files not asked for, load by themselves.
    std::string plainLog, otherLog;
    const std::vector<Loaded> plain = LoadAll(FORMAT_TEXTURE16, 0xFFFF00FF, &plainLog);
    KestaImagePrefetch::Session session(Requests(FORMAT_TEXTURE32, 0), 2);
    session.WaitForWorkers();
    const std::vector<Loaded> other = LoadAll(FORMAT_TEXTURE16, 0xFFFF00FF, &otherLog);
    EXPECT_EQ(session.Handed(), 0u);
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_TRUE(other[i] == plain[i]) << files[i];
    EXPECT_EQ(otherLog, plainLog);
    // Prepared pixels are handed over once; the second load of a file it
    // has released loads anew.
    std::string log;
    LoadAll(FORMAT_TEXTURE32, 0, &log);
    EXPECT_EQ(session.Handed(), 7u);
    LoadAll(FORMAT_TEXTURE32, 0, &log);
    EXPECT_EQ(session.Handed(), 7u);
}

TEST_F(ImagePrefetchTest, LoadsBeforeTheWorkersTakeOverOrWait)
{
    // Loads run while the workers are still busy: each file is either
    // waited for, taken prepared, or loaded by the caller; the textures are
    // the same every time.
    std::string plainLog;
    const std::vector<Loaded> plain = LoadAll(FORMAT_TEXTURE32, 0, &plainLog);
    for (unsigned workers : {1u, 2u, 4u}) {
        std::string log;
        KestaImagePrefetch::Session session(Requests(FORMAT_TEXTURE32, 0), workers);
        const std::vector<Loaded> loaded = LoadAll(FORMAT_TEXTURE32, 0, &log);
        for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_TRUE(loaded[i] == plain[i]) << files[i] << ", " << workers << " workers";
        EXPECT_EQ(log, plainLog) << workers << " workers";
    }
}

TEST_F(ImagePrefetchTest, WithoutThreadsEveryLoadIsTheCallers)
{
    std::string plainLog, log;
    const std::vector<Loaded> plain = LoadAll(FORMAT_TEXTURE32, 0, &plainLog);
    // No thread can start: stacks larger than any address space.
    pthread_attr_t saved, huge;
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    ASSERT_EQ(pthread_attr_init(&huge), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t{1} << 60), 0);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    std::vector<Loaded> loaded;
    {
        KestaImagePrefetch::Session session(Requests(FORMAT_TEXTURE32, 0), 4);
        pthread_setattr_default_np(&saved);
        EXPECT_EQ(session.Workers(), 0u);
        loaded = LoadAll(FORMAT_TEXTURE32, 0, &log);
        EXPECT_EQ(session.Handed(), 0u);
    }
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&saved);
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_TRUE(loaded[i] == plain[i]) << files[i];
    EXPECT_EQ(log, plainLog);
}

TEST_F(ImagePrefetchTest, OneSessionAtATime)
{
    KestaImagePrefetch::Session first(Requests(FORMAT_TEXTURE32, 0), 2);
    {
        KestaImagePrefetch::Session second(Requests(FORMAT_TEXTURE32, 0), 2);
        EXPECT_EQ(second.Workers(), 0u);
    }
    first.WaitForWorkers();
    std::string log;
    LoadAll(FORMAT_TEXTURE32, 0, &log);
    EXPECT_EQ(first.Handed(), 7u) << "the second session's end left the first alone";
    KestaImagePrefetch::Prepared out;
    EXPECT_FALSE(KestaImagePrefetch::Take(nullptr, FORMAT_TEXTURE32, 0, &out));
    EXPECT_FALSE(KestaImagePrefetch::Take("img/pic1.dds", FORMAT_TEXTURE32, 0, nullptr));
}

}  // namespace

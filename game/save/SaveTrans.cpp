#include "game/save/SaveTrans.h"

#include "engine/core/KestaMath.h"

#include <iterator>
#include <utility>

uint8_t g_SaveScrambleTable[256];
uint8_t g_SaveUnscrambleTable[256];

namespace {

// 0x1A ends a file read in text mode, so it must never be stored for a byte
// that a save file holds: as a fixed byte only a plain 0x1A (which no save
// file holds) is stored as 0x1A.
constexpr uint8_t kFixedBytes[] = {0x1A};

}  // namespace

std::vector<uint8_t> g_SaveScrambleFixedBytes(std::begin(kFixedBytes), std::end(kFixedBytes));

void BuildSaveScrambleTables()
{
    KestaMath::SetRandSeed(kSaveScrambleSeed);

    bool fixed[256] = {};
    for (const uint8_t b : g_SaveScrambleFixedBytes)
        fixed[b] = true;
    std::vector<uint8_t> list;
    list.reserve(256);
    for (int b = 0; b < 256; ++b)
        if (!fixed[b])
            list.push_back(static_cast<uint8_t>(b));

    for (size_t i = list.size() - 1; i >= 1; --i) {
        const double r = KestaMath::RandF(0.0, 1.0);
        const size_t j = static_cast<size_t>(static_cast<double>(i) * r);
        std::swap(list[i], list[j]);
    }

    size_t k = 0;
    for (int b = 0; b < 256; ++b)
        g_SaveScrambleTable[b] = fixed[b] ? static_cast<uint8_t>(b) : list[k++];
    for (int b = 0; b < 256; ++b)
        g_SaveUnscrambleTable[g_SaveScrambleTable[b]] = static_cast<uint8_t>(b);
}

namespace SaveTrans {

CSaveTrans::CSaveTrans(std::istream* source, std::ostream* sink, const uint8_t* forward, const uint8_t* backward)
    : source_(source), sink_(sink), forward_(forward), backward_(backward)
{
}

CSaveTrans::int_type CSaveTrans::overflow(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof()) || !sink_)
        return traits_type::eof();
    sink_->put(static_cast<char>(forward_[static_cast<uint8_t>(ch)]));
    // A failed put would otherwise reach the formatting stream as success.
    if (sink_->fail())
        return traits_type::eof();
    return ch;
}

CSaveTrans::int_type CSaveTrans::uflow()
{
    if (!source_)
        return traits_type::eof();
    const int_type c = source_->get();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::eof();
    return traits_type::to_int_type(static_cast<char>(forward_[static_cast<uint8_t>(c)]));
}

CSaveTrans::int_type CSaveTrans::pbackfail(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof()) || !source_)
        return traits_type::eof();
    source_->putback(static_cast<char>(backward_[static_cast<uint8_t>(ch)]));
    return ch;
}

CSaveTrans::int_type CSaveTrans::underflow() { return pbackfail(uflow()); }

int CSaveTrans::sync()
{
    if (source_)
        return source_->sync();
    if (sink_) {
        sink_->flush();
        return sink_->fail() ? -1 : 0;
    }
    return 0;
}

}  // namespace SaveTrans

/*
 * Stacks a text file, the substitution filter and a formatting stream for each direction, and
 * passes whole texts through them. BuildSaveScrambleTables must run first, since both tables hold
 * zeros until then.
 */
#include "game/save/SaveStream.h"

#include <sstream>

// Unscrambling is the forward direction here; the scramble table serves a peek, which must put the
// stored byte back.
SaveReader::SaveReader(const std::string& path)
    : file_(path), filter_(&file_, nullptr, g_SaveUnscrambleTable, g_SaveScrambleTable), stream_(&filter_)
{
}

SaveWriter::SaveWriter(const std::string& path)
    : file_(path), filter_(nullptr, &file_, g_SaveScrambleTable, g_SaveUnscrambleTable), stream_(&filter_)
{
}

bool SaveWriter::Commit()
{
    // A put the filter could not pass down leaves the formatting stream bad
    // even where the file stream below has not noticed.
    stream_.flush();
    if (stream_.fail() && file_.good())
        file_.setstate(std::ios::badbit);
    return file_.Commit();
}

bool EncodeSaveText(const std::string& path, std::string_view plain, std::string* error)
{
    if (plain.find('\x1A') != std::string_view::npos) {
        *error = "the byte 0x1A cannot be stored: reading would stop there";
        return false;
    }
    SaveWriter writer(path);
    writer.Stream().write(plain.data(), static_cast<std::streamsize>(plain.size()));
    writer.Stream().flush();
    if (writer.Commit())
        return true;
    *error = writer.ErrorText();
    return false;
}

bool DecodeSaveText(const std::string& path, std::string* plain)
{
    SaveReader reader(path);
    if (!reader.IsOpen())
        return false;
    // Cleared only once the file is open, so a failed open leaves the caller's text unchanged.
    plain->clear();
    // A plain byte 0xFF arrives as 255, not as the end-of-file value, so it does not end the loop.
    for (int c = reader.Stream().get(); c != std::char_traits<char>::eof(); c = reader.Stream().get())
        plain->push_back(static_cast<char>(c));
    return true;
}

std::string EncodeSaveBytes(std::string_view plain)
{
    std::ostringstream stored;
    SaveTrans::CSaveTrans filter(nullptr, &stored, g_SaveScrambleTable, g_SaveUnscrambleTable);
    std::iostream stream(&filter);
    stream.write(plain.data(), static_cast<std::streamsize>(plain.size()));
    // The filter has no put area, so no flush is needed before this; the text-mode step works on
    // bytes already scrambled.
    return plat::TextModeStored(stored.str());
}

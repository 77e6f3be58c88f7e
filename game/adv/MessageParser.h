// Turns a talk text's markup into message structures:
//
//   text      := node*
//   node      := tag | plain text (up to the next unescaped "<")
//   tag       := "<" name ( ">" node* "</" name ">" | "/>"
//                         | ":" argument ( ">" node* "</" name ">" | "/>" ) )
//
// A name ends at ":", "/" or ">", an argument at "/" or ">" (trailing
// spaces dropped), a closing name at ">" and must equal the opening name
// byte for byte. A backslash before the delimiter a scan looks for makes it
// ordinary and is dropped; before anything else it stays. "</" always ends
// a tag's content. The scans step over whole Shift-JIS characters, so a
// trail byte 0x5C is never taken for a backslash.
#pragma once

#include "game/adv/IMessageStructure.h"

#include <cstddef>

class MessageParser {
public:
    // Tags nest at most this deep.
    static constexpr int kMaxDepth = 64;

    explicit MessageParser(const ADV_string& text);
    MessageParser(const char* text, std::size_t size);

    // The root nodes in order; MarkupError on malformed markup.
    MessageStructureList parseAll();

private:
    std::shared_ptr<IMessageStructure> parseNode();
    std::shared_ptr<IMessageStructure> parseTag();
    std::shared_ptr<IMessageStructure> parseText();
    static std::shared_ptr<IMessageStructure> createNode(const ADV_string& name);

    ADV_string readText();
    ADV_string readTagName();
    ADV_string readArgument();
    ADV_string readCloseName();
    // The text from the read position up to the first unescaped delimiter,
    // with the escaping backslashes removed; the read position moves to the
    // delimiter. Without one: the rest of the text when `endAllowed`, else
    // false.
    bool readUntil(const char* delimiters, bool endAllowed, ADV_string& out);

    bool atEnd() const { return m_pos >= m_text.size(); }
    bool atClose() const;
    [[noreturn]] void fail(const std::string& what, std::size_t at) const;

    ADV_string m_text;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

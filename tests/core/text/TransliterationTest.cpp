/*
 * Checks two ways of turning Latin-1 text into plain letters. Transliteration replaces accented
 * letters by one or two ASCII letters and keeps the rest, while ReplaceUmlauts makes an identifier
 * from a label, in place.
 */
#include "core/text/Transliteration.h"

#include <gtest/gtest.h>

TEST(Transliteration, TransliterateChar)
{
    struct Case {
        int code;
        const char* ascii;
    };
    // The rows take the first and last code of most runs of accented letters. The signs at 215 and
    // 247 lie among the letters and pass through unchanged.
    const Case cases[] = {
        {192, "A"},   {195, "A"},  {196, "Ae"},   {197, "A"},    {198, "AE"},   {199, "C"},
        {200, "E"},   {203, "E"},  {204, "I"},    {207, "I"},    {208, "D"},    {209, "N"},
        {210, "O"},   {213, "O"},  {214, "Oe"},   {215, "\xD7"}, {216, "O"},    {217, "U"},
        {219, "U"},   {220, "Ue"}, {221, "Y"},    {222, "p"},    {223, "ss"},   {224, "a"},
        {227, "a"},   {228, "ae"}, {229, "a"},    {230, "ae"},   {231, "c"},    {232, "e"},
        {235, "e"},   {236, "i"},  {239, "i"},    {240, "e"},    {241, "n"},    {242, "o"},
        {245, "o"},   {246, "oe"}, {247, "\xF7"}, {248, "o"},    {249, "u"},    {251, "u"},
        {252, "ue"},  {253, "y"},  {254, "p"},    {255, "y"},    {191, "\xBF"}, {'a', "a"},
        {'\t', "\t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransliterateChar(char(c.code)), c.ascii) << c.code;
    // The expected string is built with its length, because a literal would compare as empty.
    EXPECT_EQ(TransliterateChar('\0'), std::string(1, '\0'));
}

TEST(Transliteration, TransliterateToAscii)
{
    EXPECT_EQ(TransliterateToAscii("J\xFCrgen M\xFCller-L\xFC\xDF"), "Juergen Mueller-Luess");
    EXPECT_EQ(TransliterateToAscii("Fran\xE7ois \xC5str\xF6m"), "Francois Astroem");
    EXPECT_EQ(TransliterateToAscii(""), "");
}

TEST(Transliteration, ReplaceUmlauts)
{
    struct Case {
        const char* label;
        const char* identifier;
    };
    // Blanks and line breaks vanish and mark the next letter as upper case, and the mark outlasts
    // punctuation, as in "a, b". A marked umlaut has both its letters raised: 0xFC becomes UE.
    // Some labels are split so that a hex escape does not take in the b or e after it.
    const Case cases[] = {
        {"total profit", "totalProfit"},
        {"time left\r\nin stage 2", "timeLeftInStage2"},
        {"a\tb", "ab"},  // a tab does not start a word
        {" lead", "Lead"},
        {"\xE4rger \xFC"
         "ber \xF6l",
         "aergerUEberOEl"},
        {"Gr\xF6\xDF"
         "e",
         "Groee"},             // sharp s is dropped
        {"\xC4pfel", "pfel"},  // upper-case umlauts are dropped
        {"a, b", "aB"},        // punctuation keeps the mark
        {"x-y", "xy"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.label;
        ReplaceUmlauts(text);
        EXPECT_EQ(text, c.identifier) << c.label;
    }
}

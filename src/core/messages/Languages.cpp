/*
 * Answers two lookups on one constant table: from a language index to its row, and from a keyword
 * to an index. The position of a row is the index of its language, so the rows must keep the order
 * of ELanguage. Each row points to its own keyword list, and the keyword search walks these lists
 * in row order. All of it is constant data, so the pointers handed out stay valid for the whole
 * run and nobody frees them.
 */
#include "core/messages/Languages.h"

#include "platform/Encoding.h"

namespace {
// The keyword lists; the three written in their own script come first in their code page, then
// in UTF-8.
constexpr const char* kEnglish[] = {"EN", "ENGLISH", nullptr};
// A word must match over its full length, so "DEU" selects nothing. The null at the end is what
// stops the search; a list without it would be read past its end.
constexpr const char* kGerman[] = {"DE", "DEUTSCH", "GERMAN", nullptr};
// Case is folded but accents are not: the word typed with a cedilla has another byte in place of
// the C and does not match.
constexpr const char* kFrench[] = {"FR", "FRANCAIS", "FRENCH", nullptr};
constexpr const char* kItalian[] = {"IT", "ITALIANO", "ITALIAN", nullptr};
constexpr const char* kSpanish[] = {"ES", "ESPANOL", "SPANISH", nullptr};
constexpr const char* kDutch[] = {"NL", "NEDERLANDS", "DUTCH", nullptr};
constexpr const char* kRussian[] = {"RU", "RUSSIAN", "RUSKII", nullptr};
constexpr const char* kUkrainian[] = {"UA", "UKRAINSKA", "UKRAINE", nullptr};
constexpr const char* kSwedish[] = {"SE", "SVENSKS", "SWEDISH", nullptr};
constexpr const char* kPortuguese[] = {"PT", "PORTUGUESE", "PORTUGUES", nullptr};
constexpr const char* kBrazilian[] = {"BR", "BRASIL", nullptr};
constexpr const char* kTurkish[] = {"TR", "TURKCE", "TURKISH", nullptr};
constexpr const char* kCatalan[] = {"CAT", "CATALA", "CATALAN", nullptr};
constexpr const char* kPolish[] = {"PL", "POLSKI", "POLISH", nullptr};
constexpr const char* kFinnish[] = {"FI", "SUOMI", "FINNISH", nullptr};
constexpr const char* kNorwegian[] = {"NO", "NORSK", "NORWEGIAN", nullptr};
constexpr const char* kNynorsk[] = {"NYNO", "NYNORSK", "NEWNORWEGIAN", nullptr};
constexpr const char* kJapanese[] = {"JP", "NIHONGO", "JAPANESE", nullptr};
constexpr const char* kHebrew[] = {"IL", "IVRIT", "HEBREW", nullptr};
constexpr const char* kArabic[] = {"AR", "ARAB", "ARABIC", nullptr};
constexpr const char* kHaldiGerman[] = {"HL", "HALDITUETSCH", "HALDENGERMAN", nullptr};
constexpr const char* kDanish[] = {"DK", "DANSK", "DANISH", nullptr};
// SV selects Slovak; the short keyword for Swedish is SE.
constexpr const char* kSlovak[] = {"SV", "SLOVENSKY", "SLOVAK", nullptr};
constexpr const char* kCzech[] = {"CZ", "CESKY", "CZECH", nullptr};
// "中文" in code page 936, then in UTF-8.
constexpr const char* kChinese[] = {"CN", "\xD6\xD0\xCE\xC4", "CHINESE", "\xE4\xB8\xAD\xE6\x96\x87",
                                    nullptr};
// "Ελληνικά" in code page 1253, then in UTF-8.
constexpr const char* kGreek[] = {
    "GR", "\xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC", "GREEK",
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", nullptr};
// "Монгол" in code page 1251, then in UTF-8.
constexpr const char* kMongolian[] = {"MNG", "\xCC\xEE\xED\xE3\xEE\xEB", "MONGOLIAN",
                                      "\xD0\x9C\xD0\xBE\xD0\xBD\xD0\xB3\xD0\xBE\xD0\xBB", nullptr};
constexpr const char* kHungarian[] = {"HU", "MAGYAR", "HUNGARIAN", nullptr};
constexpr const char* kVietnamese[] = {"VI", "VIETNAMESE", nullptr};
constexpr const char* kMalay[] = {"MS", "MELAYU", "MALAY", nullptr};
constexpr const char* kIndonesian[] = {"ID", "INDONESIAN", nullptr};
constexpr const char* kCroatian[] = {"HR", "HRVATSKI", "CROATIAN", nullptr};
constexpr const char* kSerbian[] = {"RS", "SERBIAN", "SRPSKI", nullptr};

// With fewer than kLanguageCount rows this would still compile, but the rows left over would have
// null keyword lists and the search would read through a null pointer. Two names are split into
// adjacent literals because a hex escape takes every hex digit that follows it: "\xE7" directly
// before "ais" would swallow the a.
constexpr CLanguageInfo kLanguages[kLanguageCount] = {
    {"English", 32867, kEnglish, 1252},
    {"Deutsch", 32868, kGerman, 1252},
    {"Fran\xE7"
     "ais",
     32884, kFrench, 1252},
    {"Italiano", 32875, kItalian, 1252},
    {"Espa\xF1ol", 32886, kSpanish, 1252},
    {"Nederlands", 32907, kDutch, 1252},
    {"Russian", 32908, kRussian, 1251},
    {"Ukrainska", 32911, kUkrainian, 1251},
    {"Svenska", 32912, kSwedish, 1252},
    {"Portugu\xEAs (Portugal)", 32913, kPortuguese, 1252},
    {"Portugu\xEAs (Brasil)", 32914, kBrazilian, 1252},
    {"T\xFCrk\xE7"
     "e",
     32915, kTurkish, 1254},
    {"Catal\xE0", 32916, kCatalan, 1252},
    {"Polski", 32917, kPolish, 1250},
    {"Suomi", 32919, kFinnish, 1252},
    {"Norsk (bokm\xE5l)", 32926, kNorwegian, 1252},
    {"Ny Norsk", 32927, kNynorsk, 1252},
    {"Nihongo", 32933, kJapanese, 932},
    {"Ivrit", 32934, kHebrew, 1255},
    {"Arabo", 32939, kArabic, 1256},
    {"Haldi-T\xFC\xFCtsch", 32918, kHaldiGerman, 1252},
    {"Dansk", 32943, kDanish, 1252},
    {"Slovensky", 32942, kSlovak, 1250},
    {"Cesky", 32941, kCzech, 1250},
    {"Chinese", 32944, kChinese, 936},
    {"Greek", 32947, kGreek, 1253},
    {"Mongolian", 32952, kMongolian, 1251},
    {"Magyar", 32961, kHungarian, 1250},
    {"Vietnamese", 32962, kVietnamese, 1258},
    {"Melayu", 32970, kMalay, 1252},
    {"Bahasa Indonesia", 32971, kIndonesian, 1252},
    {"Croatian", 32975, kCroatian, 1250},
    {"Srpski", 32948, kSerbian, 1250},
};

// Folds both sides byte by byte with the same Windows-1252 mapping, whatever their encoding, so
// identical UTF-8 or code page 936 bytes still compare equal.
bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // The loop indexes both views with one counter and relies on equal lengths.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToUpper1252(a[i]) != ToUpper1252(b[i]))
            return false;
    return true;
}
}  // namespace

const CLanguageInfo* GetLanguageInfo(int language)
{
    // Index 32 is the last row; the -1 of a failed keyword search gives null here.
    if (language < 0 || language >= kLanguageCount)
        return nullptr;
    return &kLanguages[language];
}

// Returns at the first match in table order, so a keyword put into two lists would select the
// lower index. For "dansk" the search passes "DK" because of its length, matches "DANSK" in row 21
// and returns 21. An empty keyword gives -1, as no list holds an empty word.
int FindLanguageByKeyword(std::string_view keyword)
{
    for (int language = 0; language < kLanguageCount; ++language)
        for (const char* const* k = kLanguages[language].keywords; *k; ++k)
            if (EqualIgnoringCase(keyword, *k))
                return language;
    return -1;
}

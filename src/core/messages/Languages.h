#pragma once
// The 33 languages of the texts that subjects see. A language is known by its index (0 to 32,
// the value the application stores as its language), its entry in the Language submenus, the
// command id of that entry, the keywords that select it on the command line and the Windows code
// page its built-in texts are written in. The table is fixed: indexes, entries, command ids and
// keywords never change, because the command line and the menus rely on them.

#include <string>
#include <string_view>

// Indexes of the languages. Every index from 0 to kLanguageCount - 1 is a language.
enum ELanguage : int {
    languageEnglish = 0,
    languageGerman = 1,
    languageFrench = 2,
    languageItalian = 3,
    languageSpanish = 4,
    languageDutch = 5,
    languageRussian = 6,
    languageUkrainian = 7,
    languageSwedish = 8,
    languagePortuguese = 9,
    languageBrazilian = 10,
    languageTurkish = 11,
    languageCatalan = 12,
    languagePolish = 13,
    languageFinnish = 14,
    languageNorwegian = 15,
    languageNynorsk = 16,
    languageJapanese = 17,
    languageHebrew = 18,
    languageArabic = 19,
    languageHaldiGerman = 20,
    languageDanish = 21,
    languageSlovak = 22,
    languageCzech = 23,
    languageChinese = 24,
    languageGreek = 25,
    languageMongolian = 26,
    languageHungarian = 27,
    languageVietnamese = 28,
    languageMalay = 29,
    languageIndonesian = 30,
    languageCroatian = 31,
    languageSerbian = 32,
};

inline constexpr int kLanguageCount = 33;

struct CLanguageInfo {
    // The entry of the Language submenus (Windows-1252).
    const char* menuEntry;
    // The command id of that entry.
    int commandId;
    // The keywords of SetLanguageByKeyword, ended by a null entry.
    const char* const* keywords;
    // The Windows code page of the language's built-in texts (1252, 1250, 932, ...).
    int codePage;
};

// The row of the language table for an index in 0 .. kLanguageCount - 1, or null.
const CLanguageInfo* GetLanguageInfo(int language);

// The language one of whose keywords equals keyword without regard to case (Windows-1252 case
// pairs, so that an 8-bit keyword compares with itself in any case), or -1. The keywords written
// in Chinese, Greek and Cyrillic script are accepted in their code pages (936, 1253, 1251) and,
// for a command line typed on a UTF-8 system, in UTF-8 as well.
int FindLanguageByKeyword(std::string_view keyword);

/*
 * Pins down the languages of the connection help: their codes and names, how one is chosen from
 * the user's preferences, and the texts themselves. The choice is tested in two stages, first from
 * a ready list of language tags, then from environment values turned into such a list, with one
 * check that joins both. The texts get a broad check that covers every language and exact
 * comparisons for selected ones, so a change of wording may need an edit here too.
 */
#include "core/connection/connection_help_language.hpp"

#include <gtest/gtest.h>

#include <set>

namespace peakwell {
namespace {

using connection_help_language::allCases;
using connection_help_language::copy;
using connection_help_language::fromRawValue;
using connection_help_language::nativeName;
using connection_help_language::preferred;
using connection_help_language::preferredLanguagesFromEnvironment;
using connection_help_language::rawValue;
using Language = ConnectionHelpLanguage;

TEST(ConnectionHelpLanguage, CodesAndNativeNamesInPickerOrder) {
    struct Row {
        Language language;
        const char* code;
        const char* name;
    };
    // The order matters as much as the content, since each row is compared with the same position
    // in `allCases`: English first, then the others by their English names. A new language needs a
    // row at its place.
    const Row rows[] = {
        {Language::english, "en", "English"},       {Language::chinese, "zh-Hans", "简体中文"},
        {Language::french, "fr", "Français"},       {Language::german, "de", "Deutsch"},
        {Language::italian, "it", "Italiano"},      {Language::japanese, "ja", "日本語"},
        {Language::korean, "ko", "한국어"},         {Language::portuguese, "pt", "Português"},
        {Language::spanish, "es", "Español"},
    };
    // An ASSERT, not an EXPECT: with a different count the loop below would read past the end of
    // `rows`.
    ASSERT_EQ(allCases.size(), std::size(rows));
    for (std::size_t index = 0; index < allCases.size(); ++index) {
        const auto& row = rows[index];
        EXPECT_EQ(allCases[index], row.language) << row.code;
        EXPECT_EQ(rawValue(row.language), row.code);
        EXPECT_EQ(connection_help_language::id(row.language), row.code);
        EXPECT_EQ(nativeName(row.language), row.name);
        // The way back from code to language, so that a stored code finds the language it was
        // written for.
        EXPECT_EQ(fromRawValue(row.code), row.language);
    }
}

// A code must match to the letter: no other case, no spaces trimmed, no region added and no
// shorter form. "zh" and "pt-BR" fail here although `preferred` accepts both, so the two lookups
// can't share one loose comparison.
TEST(ConnectionHelpLanguage, CodesMatchExactly) {
    for (const char* code : {"zh-hans", "zh", "ZH-HANS", "EN", "en-US", "de ", " fr", "", "pt-BR", "ru"}) {
        EXPECT_EQ(fromRawValue(code), std::nullopt) << code;
    }
}

TEST(ConnectionHelpLanguage, ChoiceFromPreferredLanguages) {
    struct Case {
        std::vector<std::string> preferred;
        Language expected;
    };
    // The first entry that leads to a supported language wins, and English is the answer when none
    // does. Region, letter case and "_" instead of "-" make no difference: "IT_it" is Italian.
    // Chinese depends on the script: plain "zh", "zh-CN" and "zh_SG" count as Simplified, while
    // Hant, TW, HK and MO are passed over. Passing over doesn't end the search, so "zh-Hant-TW"
    // followed by "ja-JP" gives Japanese, not English.
    const Case cases[] = {
        {{"de-CH"}, Language::german},
        {{"zh-Hans-CN"}, Language::chinese},
        {{"zh-CN"}, Language::chinese},
        {{"zh_SG"}, Language::chinese},
        {{"zh"}, Language::chinese},
        {{"pt-BR"}, Language::portuguese},
        {{"nl-NL", "fr-FR"}, Language::french},
        {{"zh-Hant-TW", "ru-RU"}, Language::english},
        {{"zh-Hant-TW"}, Language::english},
        {{"zh-Hant-TW", "ja-JP"}, Language::japanese},
        {{"zh-HK", "zh-TW", "zh-MO", "zh_hant", "ko-KR"}, Language::korean},
        {{"en_GB"}, Language::english},
        {{"es-419"}, Language::spanish},
        {{"IT_it"}, Language::italian},
        {{"", "-", "__", "fr"}, Language::french},
        {{"ru", "sv-SE"}, Language::english},
        {{}, Language::english},
    };
    for (const auto& test : cases) {
        std::string list;
        // The brackets keep blank entries visible in a failure message, as in "[][-][__][fr]".
        for (const auto& item : test.preferred) list += "[" + item + "]";
        EXPECT_EQ(preferred(test.preferred), test.expected) << list;
    }
}

TEST(ConnectionHelpLanguage, PreferredLanguagesFromEnvironment) {
    using List = std::vector<std::string>;
    // The first argument is a list separated by colons, the other three hold one locale each. The
    // result has "-" for "_" and no encoding: "de_CH.UTF-8" becomes "de-CH".
    EXPECT_EQ(preferredLanguagesFromEnvironment(std::nullopt, std::nullopt, std::nullopt, "de_CH.UTF-8"),
              (List{"de-CH"}));
    // The list comes first in its own order, without the gap between the two colons, and the
    // single locale is still added after it.
    EXPECT_EQ(preferredLanguagesFromEnvironment("fr_FR:de::ja", std::nullopt, std::nullopt, "en_US.UTF-8"),
              (List{"fr-FR", "de", "ja", "en-US"}));
    EXPECT_EQ(preferredLanguagesFromEnvironment("", "it_IT.UTF-8", "ko_KR", "pt_BR.UTF-8"),
              (List{"it-IT", "ko-KR", "pt-BR"}));
    // "C" and "POSIX" name no language, with or without an encoding, so the result is an empty
    // list, for which `preferred` answers English.
    EXPECT_EQ(preferredLanguagesFromEnvironment(std::nullopt, "C", "POSIX", "C.UTF-8"), List{});
    // The "@latin" part is dropped like an encoding. Both "de_DE" and "de_DE.UTF-8" come down to
    // "de-DE", which is listed once.
    EXPECT_EQ(preferredLanguagesFromEnvironment("sr_RS@latin", std::nullopt, "de_DE", "de_DE.UTF-8"),
              (List{"sr-RS", "de-DE"}));
    EXPECT_EQ(preferredLanguagesFromEnvironment(std::nullopt, std::nullopt, std::nullopt, std::nullopt), List{});
    // The desktop's list goes straight into the choice.
    EXPECT_EQ(preferred(preferredLanguagesFromEnvironment("nl_NL:zh_TW", "C", std::nullopt, "es_ES.UTF-8")),
              Language::spanish);
}

// Catches a language added with a text left out. The checks are EXPECTs that print the language
// code, so one run reports the gaps of all languages together.
TEST(ConnectionHelpCopy, EveryLanguageHasThreeStepsAndEveryText) {
    std::set<std::string> titles;
    for (const auto language : allCases) {
        const auto& texts = copy(language);
        EXPECT_EQ(texts.steps.size(), 3u) << rawValue(language);
        for (const auto& step : texts.steps) EXPECT_FALSE(step.empty()) << rawValue(language);
        // Pointers to the members let one loop check the six single texts; a text added to the
        // struct has to be added here as well.
        for (const auto* text : {&texts.title, &texts.note, &texts.settingsButton, &texts.doneButton,
                                 &texts.languageLabel, &texts.compatibility}) {
            EXPECT_FALSE(text->empty()) << rawValue(language);
        }
        // Every step names the mixer's menus in English.
        EXPECT_NE(texts.steps[0].find("Options → Mixer Settings…"), std::string::npos) << rawValue(language);
        // The menu names stay in English in every translation. The arrow is compared as the
        // character itself, so "->" in its place would fail.
        EXPECT_NE(texts.steps[2].find("Options → Enable OSC Control"), std::string::npos) << rawValue(language);
        // The note must keep this name in English too, even where the button is translated, as in
        // the German "Verbindungseinstellungen…".
        EXPECT_NE(texts.note.find("Connection Settings"), std::string::npos) << rawValue(language);
        titles.insert(texts.title);
    }
    // A set drops repeats, so the sizes agree only when every title is different; a title copied
    // from another language without translating it fails here.
    EXPECT_EQ(titles.size(), allCases.size());
}

TEST(ConnectionHelpCopy, TextsAreExact) {
    const auto& english = copy(Language::english);
    // English is compared as a whole, in the order of the struct's members. Most of these are
    // plain strings, so members that trade places may still compile, and this comparison then
    // shows it. Neighbouring literals without a comma between them form one text.
    EXPECT_EQ(english, (ConnectionHelpCopy{
                           "Connect to TotalMix FX",
                           {"Open Options → Mixer Settings… (or Settings…) → OSC in TotalMix FX. Select a controller, "
                            "check In Use, choose Global OSC, and check Send Level Data.",
                            "On the same Mac, set Remote Controller Address → Host to 127.0.0.1. Set TotalMix FX’s "
                            "incoming port to 7001 and outgoing port to 9001.",
                            "In Details, enable Send status and Send changes. Leave Send faders in linear scale off. "
                            "Click OK, then turn on Options → Enable OSC Control."},
                           "Peakwell uses matching defaults for the same Mac. Edit the address or ports in Connection "
                           "Settings if your setup differs.",
                           "Connection Settings…",
                           "Done",
                           "Language",
                           "Live monitoring uses Global OSC and requires TotalMix FX 2.1 (shown as 2.10) or later. If "
                           "Global OSC is missing from Compatibility (Mode), check your installed version.",
                       }));
    // The other languages are sampled with one or two texts each, taken from different members;
    // their remaining wording is held only by the broader test above.
    EXPECT_EQ(copy(Language::chinese).steps[0],
              "在 TotalMix FX 中打开 Options → Mixer Settings…（或 Settings…）→ OSC。"
              "选择控制器，勾选 In Use，选择 Global OSC，再勾选 Send Level Data。");
    EXPECT_EQ(copy(Language::french).note,
              "Peakwell utilise les réglages correspondants par défaut sur le même Mac. Modifiez l’adresse ou les ports "
              "dans Connection Settings si nécessaire.");
    EXPECT_EQ(copy(Language::german).settingsButton, "Verbindungseinstellungen…");
    EXPECT_EQ(copy(Language::italian).doneButton, "Fine");
    EXPECT_EQ(copy(Language::japanese).title, "TotalMix FX に接続");
    EXPECT_EQ(copy(Language::korean).note,
              "Peakwell에 위 기본값이 들어 있습니다. 주소나 포트가 다르면 Connection Settings에서 바꾸세요.");
    EXPECT_EQ(copy(Language::portuguese).doneButton, "Concluído");
    EXPECT_EQ(copy(Language::spanish).languageLabel, "Idioma");
    // The ports are written out in the texts and seen from the mixer's side: it receives on 7001,
    // the program's default send port, and sends to 9001, the default listen port. Changing
    // `ConnectionPreferences`' defaults means changing these texts in every language.
    EXPECT_EQ(copy(Language::spanish).steps[1],
              "En el mismo Mac, pon 127.0.0.1 en Remote Controller Address → Host. En TotalMix FX, usa 7001 como "
              "puerto de entrada y 9001 como puerto de salida.");
}

}  // namespace
}  // namespace peakwell

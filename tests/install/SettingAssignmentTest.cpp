// Settings given as text and effect lists, checked against the key table.
#include "install/SettingAssignment.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A value the row expects, or the words its error must hold.
struct ValueCase {
    const char* text;
    // An empty value means the text must be refused. EXPECT_EQ compares the whole optional, so a
    // refused text must yield nullopt and not some fallback value.
    std::optional<TSettingValue> value;
    // Null skips the message check. Otherwise the error only has to contain these words, not equal
    // them.
    const char* error;
};

// Looks the key up in the real key table by the name as given. An ASSERT failure here returns from
// CheckValues only, so the calling test goes on with its next key.
void CheckValues(const char* keyName, std::initializer_list<ValueCase> cases) {
    QString error;
    const TSettingKey* key = FindSettingKey(SettingKeys(), QString::fromLatin1(keyName), &error);
    ASSERT_NE(key, nullptr) << keyName;
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string(keyName) + "=" + c.text);
        // Cleared before each parse so that words left by the lookup or by an earlier case cannot
        // satisfy the contains check.
        error.clear();
        const auto value = ParseSettingValue(*key, QString::fromUtf8(c.text), &error);
        EXPECT_EQ(value, c.value);
        if (c.error) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        }
    }
}

TEST(SettingAssignment, ValuesAreCheckedByTheKeysTypeAndRange) {
    // Booleans take 1 and 0 or true and false, in any letter case and with spaces around them ("
    // TRUE "). Any other word or number is refused.
    CheckValues("RandomImage", {{"1", true, nullptr},
                                {"false", false, nullptr},
                                {" TRUE ", true, nullptr},
                                {"yes", std::nullopt, "takes 1 or 0"},
                                {"2", std::nullopt, "takes 1 or 0"}});
    // The range 1 to 1000 is inclusive at both ends, and the text may be hexadecimal: "0x10" reads
    // as 16. The message for a value out of range names the value it got.
    CheckValues("ImageInterval", {{"1", 1, nullptr},
                                  {"1000", 1000, nullptr},
                                  {"0x10", 16, nullptr},
                                  {"0", std::nullopt, "runs from 1 to 1000, not 0"},
                                  {"1001", std::nullopt, "runs from 1 to 1000"},
                                  {"ten", std::nullopt, "takes a whole number"}});
    CheckValues("EffectSpeed", {{"5", 5, nullptr}, {"6", std::nullopt, "runs from 1 to 5"}});
    // A key may be named as section and key; Caption.Position runs from 0 to 5, so -1 is refused
    // as well as 6.
    CheckValues("Caption.Position", {{"0", 0, nullptr},
                                     {"5", 5, nullptr},
                                     {"-1", std::nullopt, "runs from 0 to 5"},
                                     {"6", std::nullopt, "runs from 0 to 5"}});
    // X takes negative numbers and reaches the largest 32-bit int, 2147483647.
    CheckValues("X", {{"-20", -20, nullptr}, {"2147483647", 2147483647, nullptr}});
    // Keys of the imagesaver section are checked like any other boolean.
    for (const char* own : {"imagesaver.ExifOrientation", "imagesaver.ExtraFormats"})
        CheckValues(own, {{"0", false, nullptr},
                          {"true", true, nullptr},
                          {"yes", std::nullopt, "takes 1 or 0"}});
    // A colour written as #RRGGBB is stored with its bytes reversed: "#102030" has red 10, green
    // 20 and blue 30, and yields 0x302010. A decimal value may be at most 0xFFFFFF (16777215), and
    // five hex digits are refused.
    CheckValues("BackgroundColor", {{"#102030", 0x302010, nullptr},
                                    {"16777215", 0xFFFFFF, nullptr},
                                    {"16777216", std::nullopt, "runs from 0 to 16777215"},
                                    {"#12345", std::nullopt, "or #RRGGBB"}});
    // A string exactly as long as the profile file's limit is accepted, and one character more is
    // refused; the message must name 2047, so the limit and the message agree.
    const std::string longest(TProfileFile::kMaxStringLength, 'a');
    // The empty text is a valid empty string, and a string value keeps its spaces and equals signs
    // as they stand, unlike the trimmed booleans.
    CheckValues("ScrName", {{"", QString(), nullptr},
                            {" Holiday = Sea ", QStringLiteral(" Holiday = Sea "), nullptr}});
    QString error;
    const TSettingKey* title = FindSettingKey(SettingKeys(), QStringLiteral("ScrName"), &error);
    EXPECT_TRUE(ParseSettingValue(*title, QString::fromStdString(longest), &error));
    EXPECT_FALSE(ParseSettingValue(*title, QString::fromStdString(longest + "a"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("at most 2047 characters"))) << error.toStdString();
}

// Uses a table of its own so that two keys can share the name Position in different sections.
TEST(SettingAssignment, KeysAreFoundByNameOrBySectionAndName) {
    bool TSaverSetting::*field = &TSaverSetting::ForceHide;
    const TSettingKey keys[] = {
        {"Position", "Caption", &TSaverSetting::Position, 0, nullptr, true},
        {"Position", "imagesaver", field, 0, nullptr, true},
        {"ScrName", "Set", &TSaverSetting::ScrName, 0, "", true},
    };
    struct Case {
        const char* name;
        const TSettingKey* key;
        const char* error;
    };
    // Both the section and the name match in any letter case. A bare name shared by two sections
    // is refused, and the message offers both qualified forms. Caption.ScrName fails because
    // ScrName lives in Set, and the message quotes the text as it was typed.
    const Case cases[] = {
        {"ScrName", &keys[2], nullptr},
        {"scrname", &keys[2], nullptr},
        {"SET.SCRNAME", &keys[2], nullptr},
        {"Caption.Position", &keys[0], nullptr},
        {"imagesaver.position", &keys[1], nullptr},
        {"Position", nullptr, "write Caption.Position or imagesaver.Position"},
        {"Caption.ScrName", nullptr, "unknown key \"Caption.ScrName\""},
        {"Nothing", nullptr, "unknown key"},
        {"", nullptr, "unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // Compares pointers, so the lookup must return the very entry of the table and not an
        // equal copy.
        EXPECT_EQ(FindSettingKey(keys, QString::fromLatin1(c.name), &error), c.key);
        if (c.error) {
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();
        }
    }
}

TEST(SettingAssignment, AssignmentsNeedAKeyAndAnEqualsSign) {
    QString error;
    // The text is split at its first equals sign only, so "nagText=a=b" gives the value "a=b".
    const auto a = ParseAssignment(SettingKeys(), QStringLiteral("nagText=a=b"), &error);
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->Key->Key, "nagText");
    EXPECT_EQ(a->Value, TSettingValue(QStringLiteral("a=b")));
    // Refused, in turn: no equals sign, no key before it, an unknown key, and a value outside the
    // key's range (EffectSpeed runs from 1 to 5).
    for (const char* text : {"nagText", "=3", "Bogus=1", "EffectSpeed=9"}) {
        error.clear();
        EXPECT_FALSE(ParseAssignment(SettingKeys(), QString::fromLatin1(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(SettingAssignment, AssignmentsFillTheirFields) {
    TSaverSetting s;
    QString error;
    // In the real table the bare name Position is accepted, and its 3 lands as cpWindowBottom.
    // FontColor "#FF0000" is stored byte-reversed as 0x0000FF, like the background colour.
    for (const char* text : {"EffectSpeed=5", "Position=3", "FontColor=#FF0000", "StetchImage=1",
                             "AddtionalText=Hello"}) {
        const auto a = ParseAssignment(SettingKeys(), QString::fromLatin1(text), &error);
        ASSERT_TRUE(a) << text;
        ApplyAssignment(s, *a);
    }
    EXPECT_EQ(s.EffectSpeed, 5);
    EXPECT_EQ(s.Position, cpWindowBottom);
    EXPECT_EQ(s.FontColor, TColor(0x0000FF));
    EXPECT_TRUE(s.StetchImage);
    EXPECT_EQ(s.AddtionalText, QStringLiteral("Hello"));
}

TEST(SettingAssignment, EffectListsSwitchRangesOnAndOff) {
    // The default set is 1 to 127 without 119 to 122: 127 minus 4 leaves 123 effects. Number 0 is
    // never in it.
    const TEffectSet all = DefaultEffects();
    EXPECT_EQ(all.count(), 123u);
    EXPECT_FALSE(all.test(0) || all.test(119) || all.test(122));
    const auto only = [](std::initializer_list<std::pair<int, int>> ranges) {
        TEffectSet s;
        for (auto [first, last] : ranges)
            for (int n = first; n <= last; ++n) s.set(size_t(n));
        return s;
    };
    struct Case {
        const char* list;
        TEffectSet effects;
    };
    // Items apply from left to right. A list that starts by switching an effect on starts from an
    // empty set, and one that starts by switching one off starts from the defaults, so "10,-10"
    // ends empty. Inside a range, effects 119 to 122 are skipped without error, and switching one
    // of them off changes nothing. Spaces and tabs may surround each item.
    const Case cases[] = {
        {"1-57,118,-5", only({{1, 4}, {6, 57}, {118, 118}})},
        {"-5", all & ~only({{5, 5}})},
        {"-1-10,-127", all & ~only({{1, 10}, {127, 127}})},
        {"1-127", all},
        {"115-125", only({{115, 118}, {123, 125}})},
        {" 7 , 3 ", only({{3, 3}, {7, 7}})},
        {"1-10, -5", only({{1, 4}, {6, 10}})},
        {"1-10 ,\t-5-6 ", only({{1, 4}, {7, 10}})},
        {"-119", all},
        {"10,-10", TEffectSet()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        QString error;
        const auto effects = ParseEffectList(QString::fromLatin1(c.list), &error);
        ASSERT_TRUE(effects) << error.toStdString();
        EXPECT_EQ(*effects, c.effects);
    }
    // The cases refuse an empty list or item, numbers out of 1 to 127, a reversed range, a word,
    // and a range of three numbers. An effect that can never be on is refused only when it is
    // named alone.
    const std::pair<const char*, const char*> errors[] = {
        {"", "no effect number"},      {"0", "run from 1 to 127"},
        {"128", "run from 1 to 127"},  {"5-3", "no effect number"},
        {"1,,2", "no effect number"},  {"a", "no effect number"},
        {"1-2-3", "no effect number"}, {"120", "cannot be switched on"},
    };
    for (const auto& [list, message] : errors) {
        SCOPED_TRACE(list);
        QString error;
        EXPECT_FALSE(ParseEffectList(QString::fromLatin1(list), &error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(message))) << error.toStdString();
    }
}

// Pointing the executable path at "Saver" in the temporary folder makes LoadSettings read the
// Saver.002 written beside it. The path is reset afterwards so that later loads do not read this
// folder. The list leaves effects 2 to 6, 8 to 40 and 100 on.
TEST(SettingAssignment, EffectsSwitchedOffAreWhatTheSaverReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Saver.002"));
    QString error;
    const auto effects = ParseEffectList(QStringLiteral("2-40,-7,100"), &error);
    ASSERT_TRUE(effects);
    ASSERT_TRUE(WriteEffects(TProfileFile(path), *effects, &error)) << error.toStdString();
    SetExecutablePath(dir.filePath(QStringLiteral("Saver")));
    LoadSettings();
    SetExecutablePath(QString());
    EXPECT_EQ(Settings.EnabledEffects, *effects);
}

} // namespace

// Effects written over a file that switches effects off already: the saver reads back exactly
// the wanted set, and a key that says what is wanted already stays as written.
TEST(SettingAssignment, EffectsWrittenOverAFileThatSwitchesSomeOff) {
    const QByteArray before = "[Transitions]\r\n"
                              "; kept\r\n"
                              "15=0\r\n" // effect 5
                              "16=0\r\n" // effect 5 too: numbers are divided by 3
                              "30=0\r\n" // effect 10
                              "x=0\r\n"; // no effect
    struct Case {
        const char* list;
        const char* kept; // a line of `before` that must stay as it is
    };
    const Case cases[] = {
        {"-10", nullptr},        // 5 back on, through both of its keys
        {"-5,-10", "16=0\r\n"},  // nothing to change
        {"-5", "15=0\r\n"},      // 10 back on
        {"1-127", "x=0\r\n"},    // every effect on
        {"-5,-10,-127", "30=0"}, // one more off
    };
    // Each case writes the same starting file into a fresh folder, so no case sees another's
    // rewrite.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Saver.002"));
        WriteBytes(path, before);
        QString error;
        const auto effects = ParseEffectList(QString::fromLatin1(c.list), &error);
        ASSERT_TRUE(effects) << error.toStdString();
        ASSERT_TRUE(WriteEffects(TProfileFile(path), *effects, &error)) << error.toStdString();
        SetExecutablePath(dir.filePath(QStringLiteral("Saver")));
        LoadSettings();
        SetExecutablePath(QString());
        EXPECT_EQ(Settings.EnabledEffects, *effects);
        const QByteArray after = ReadBytes(path);
        // The section header and the comment line must survive every rewrite.
        EXPECT_TRUE(after.startsWith("[Transitions]\r\n; kept\r\n")) << after.toStdString();
        if (c.kept) {
            EXPECT_TRUE(after.contains(c.kept)) << after.toStdString();
        }
        // When the wanted set equals what the file already says (the defaults without 5 and 10,
        // the "-5,-10" case), the file must stay byte for byte as it was.
        if (*effects == (DefaultEffects() & ~TEffectSet().set(5).set(10))) {
            EXPECT_EQ(after, before);
        }
    }
}

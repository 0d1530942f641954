#include "platform/ProfileText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parts of a line that a reader or a later edit uses, as text for a readable failure.
std::string Described(const QString& text, const TLine& line) {
    const auto span = [&](qsizetype b, qsizetype e) { return text.sliced(b, e - b).toStdString(); };
    std::string s = std::to_string(int(line.Kind)) + " [" + span(line.Begin, line.End) + "]";
    s += " next " + std::to_string(line.Next) + " name [" + line.Name.toString().toStdString() +
         "]";
    if (line.Kind == TLineKind::Key)
        s += " name end " + std::to_string(line.NameEnd) + " value [" +
             span(line.ValueBegin, line.ValueEnd) + "]" + (line.HasEquals ? " =" : "");
    return s + (line.IsBlank ? " blank" : "");
}

// The lines an edit leaves are the lines of its text parsed anew, names viewing that text.
void ExpectSameLines(const QString& text, const std::vector<TLine>& edited, const char* which) {
    const std::vector<TLine> parsed = ParseLines(text);
    ASSERT_EQ(edited.size(), parsed.size()) << which;
    for (size_t i = 0; i < parsed.size(); ++i) {
        EXPECT_EQ(Described(text, edited[i]), Described(text, parsed[i])) << which << " line " << i;
        if (!parsed[i].Name.isNull()) {
            EXPECT_EQ(edited[i].Name.data(), parsed[i].Name.data()) << which << " line " << i;
        }
    }
}

} // namespace

TEST(ProfileTextTest, LinesGiveSectionsKeysAndTrimmedValues) {
    const QString text = QStringLiteral(
        "top=1\r\n[ A]b ]\r\n; note\r\n Key = va lue \r\nbare\r\n=nameless\r\n[a]B]\r\nkey=2");
    const std::vector<TLine> lines = ParseLines(text);
    ASSERT_EQ(lines.size(), 8u);
    const qsizetype section = FindSection(lines, u"a]B");
    ASSERT_EQ(section, 1) << "a name runs to the last ']' and compares without letter case";
    EXPECT_EQ(SectionEnd(lines, section), 6);
    const qsizetype key = FindKey(lines, u"A]b", u"KEY");
    ASSERT_EQ(key, 3) << "the first section of a name wins";
    EXPECT_EQ(text.sliced(lines[3].ValueBegin, lines[3].ValueEnd - lines[3].ValueBegin),
              QStringLiteral("va lue"));
    EXPECT_EQ(FindKey(lines, u"a]b", u"bare"), 4) << "a line without '=' is a key";
    EXPECT_FALSE(lines[4].HasEquals);
    EXPECT_EQ(lines[5].Kind, TLineKind::Other) << "a key needs a name";
    EXPECT_EQ(lines[0].Kind, TLineKind::Key) << "keys before any section belong to none";
    EXPECT_EQ(FindSection(lines, u"missing"), -1);
    EXPECT_EQ(TrimBlanks(u" \t name\r "), QStringLiteral("name"));
}

// An edit's lines, carried over from the old text where the edit leaves them, are the lines
// of the new text parsed anew: for a value set in place, a key added before, between or after
// lines, a section added, and the whole text replaced. (What the edits write is the profile
// file's to test: ProfileFileTest.)
TEST(ProfileTextTest, EditedLinesAreTheLinesOfTheNewText) {
    struct Case {
        const char* Name;
        QString Text;
        QString Section, Key, Value;
    };
    const Case cases[] = {
        {"longer value", "[s]\r\nk = old \r\nz=1\r\n[t]\r\nq=2", "s", "K", "a longer value"},
        {"shorter value, no line end", "[s]\nk=old", "s", "k", ""},
        {"'=' added", "[s]\nk\nz=1\n", "s", "k", "v"},
        {"key inserted before a section", "[s]\na=1\n\n[t]\nb=2\n", "s", "k", "v"},
        {"key after an unterminated line", "[s]\r\na=1", "s", "k", "v"},
        {"section appended", "x=1", "t", "k", "v"},
        {"first text", "", "t", "k", "v"},
    };
    for (const Case& c : cases) {
        const std::vector<TLine> lines = ParseLines(c.Text);
        const TEdit value = ValueEdit(c.Text, lines, c.Section, c.Key, c.Value);
        const TEdit whole{0, c.Text.size(),
                          WithSectionKeys(c.Text, c.Section, {{c.Key, c.Value}, {"x", "y"}})};
        for (const TEdit& edit : {value, whole}) {
            QString text = c.Text;
            text.replace(edit.At, edit.Removed, edit.Inserted);
            ASSERT_NE(text, c.Text) << c.Name;
            ExpectSameLines(text, EditedLines(c.Text, lines, text, edit), c.Name);
        }
    }
}

// The internal editor's text forms: what a file's bytes show as, and the bytes
// an unchanged or edited text goes back as.
#include "EditorText.h"
#include "TViewerFrm.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

struct FormCase {
    const char* name;
    QByteArray bytes;
    TextEncoding encoding;
    LineEnding lineEnding;
    QString shown;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class TextForms : public testing::TestWithParam<FormCase> {};

// Decoding shows the text; encoding it unchanged, also after a trip through the
// editor's memo, gives exactly the file's bytes back.
TEST_P(TextForms, ShowAndGiveBackTheSameBytes) {
    const FormCase& c = GetParam();
    const EditorText form = DecodeEditorText(c.bytes);
    EXPECT_EQ(form.encoding, c.encoding);
    EXPECT_EQ(form.lineEnding, c.lineEnding);
    EXPECT_EQ(form.text, c.shown);
    EXPECT_EQ(EncodeEditorText(form, form.text), c.bytes);

    TViewerFrm viewer;
    viewer.SetText(form.text);
    EXPECT_FALSE(viewer.Modified());
    EXPECT_EQ(EncodeEditorText(form, viewer.Memo()->toPlainText()), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextForms,
    testing::Values(
        FormCase{"Utf8Lf", "caf\xc3\xa9\nline two\n", TextEncoding::Utf8, LineEnding::Lf, QString::fromUtf8("café\nline two\n")},
        FormCase{"Utf8CrLfWithoutFinalBreak", "one\r\ntwo", TextEncoding::Utf8, LineEnding::CrLf, "one\ntwo"},
        FormCase{"Cp437CrLf", "Caf\x82 \xb3\xc4\r\nend\r\n", TextEncoding::Cp437, LineEnding::CrLf,
                 QString::fromUtf8("Café │─\nend\n")},
        FormCase{"OldMacCr", "a\rb\r", TextEncoding::Utf8, LineEnding::Cr, "a\nb\n"},
        FormCase{"Utf8OneLine", "just text", TextEncoding::Utf8, LineEnding::Lf, "just text"},
        FormCase{"Cp437OneLine", "\x82t\x82", TextEncoding::Cp437, LineEnding::CrLf, QString::fromUtf8("été")},
        FormCase{"ByteOrderMark", "\xef\xbb\xbfmarked\n", TextEncoding::Utf8, LineEnding::Lf, "marked\n"},
        FormCase{"Empty", "", TextEncoding::Utf8, LineEnding::Lf, ""},
        FormCase{"TabsAndBlankLines", "a\tb\n\n\nc\n", TextEncoding::Utf8, LineEnding::Lf, "a\tb\n\n\nc\n"}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(TextForms, EditedTextKeepsTheFilesCharacterSetAndLineEnds) {
    const EditorText dos = DecodeEditorText("Caf\x82\r\n");
    EXPECT_EQ(EncodeEditorText(dos, QString::fromUtf8("Café au lait\nnew line")), QByteArray("Caf\x82 au lait\r\nnew line"));
    // A character code page 437 lacks cannot be written in it.
    EXPECT_EQ(EncodeEditorText(dos, QString::fromUtf8("5 €")), std::nullopt);
    const EditorText unix = DecodeEditorText("x\n");
    EXPECT_EQ(EncodeEditorText(unix, QString::fromUtf8("5 €\n")), QByteArray("5 \xe2\x82\xac\n"));
    const EditorText marked = DecodeEditorText("\xef\xbb\xbfx");
    EXPECT_EQ(EncodeEditorText(marked, "y"), QByteArray("\xef\xbb\xbfy"));
}

// Mixed line ends cannot be kept line by line: such a text does not come back
// as it was, which is how the editor knows to show it read-only.
TEST(TextForms, MixedLineEndsDoNotComeBackUnchanged) {
    const QByteArray mixed = "one\r\ntwo\r\nthree\n";
    const EditorText form = DecodeEditorText(mixed);
    EXPECT_EQ(form.lineEnding, LineEnding::CrLf);
    EXPECT_NE(EncodeEditorText(form, form.text), mixed);
}

}  // namespace

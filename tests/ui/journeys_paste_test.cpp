// Journeys of carrying settings between kits and of typing colours: Copy Kit
// Settings on one kit, Paste Kit Settings on another, Ctrl+Z, pastes of colour
// lines and of text that holds no settings; a colour typed as people write it,
// a text that is no colour, and a kit loaded with one. Each asserts what the
// screen shows, the messages, and the bytes on disk.
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/kitcheck.h"
#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class PasteJourney : public Journey {
protected:
    QClipboard* Clipboard() { return QGuiApplication::clipboard(); }
    // Another program put TEXT on the clipboard.
    void CopyElsewhere(const QString& text) { Clipboard()->setText(text); }

    // The ground of FIELD as the screen shows it, right of its text.
    QColor FieldGround(QLineEdit* field) {
        QApplication::processEvents();
        const QPoint at = field->mapTo(window.get(), QPoint(field->width() - 6, field->height() / 2));
        return window->screen()->grabWindow(window->winId(), at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    }
    bool ShownAsNoColour(QLineEdit* field) { return FieldGround(field).red() > FieldGround(field).green() + 30; }

    std::string HarbourConfig() { return ConfigOf("Harbour City/Home"); }
    void TypeAndLeave(QLineEdit* field, const QString& text) {
        TypeColour(field, text);
        Press(Qt::Key_Tab);
        ASSERT_FALSE(field->hasFocus());
    }
};

TEST_F(PasteJourney, CopyOnOneKitPasteOnAnotherUndoThenColourLinesAndNonsense) {
    Start();
    const std::string harbourOnDisk = HarbourConfig();
    EXPECT_FALSE(CopySettingsAction(w())->isEnabled()) << "no kit loaded yet";
    EXPECT_FALSE(PasteSettingsAction(w())->isEnabled());

    ClickRow("Northbridge FC/Home");
    ClickMenuItem(w(), CopySettingsAction(w()));
    const QString copied = Clipboard()->text();
    EXPECT_TRUE(copied.startsWith("shirt.model = 12\nshort.model = 3\ncollar = 7\n")) << copied.toStdString();
    EXPECT_THAT(copied.toStdString(), HasSubstr("\nback.number.size = 10\n"));
    EXPECT_TRUE(copied.endsWith("\nteam.color2 = FFFFFF\n")) << copied.toStdString();
    EXPECT_EQ(copied.count(u'\n'), 33);

    ClickRow("Harbour City/Home");
    ASSERT_EQ(Values(), (Shown{"33", "45", "FFFFFF"}));
    const QImage harbourSwatch = ColorPicker(w(), 0)->grab().toImage();
    ClickMenuItem(w(), PasteSettingsAction(w()));
    EXPECT_EQ(Values(), (Shown{"12", "7", "C8102E"}));
    EXPECT_EQ(ComboBox(w(), 4, 1)->currentText(), "10") << "back number size";
    EXPECT_EQ(ComboBox(w(), 1, 4)->currentText(), "0") << "tight";
    EXPECT_NE(ColorPicker(w(), 0)->grab().toImage(), harbourSwatch) << "the swatch follows the pasted colour";
    EXPECT_EQ(UndoAction(w())->text().remove(u'&'), "Undo Paste Kit Settings");
    EXPECT_TRUE(UnsavedMark(w())->isVisible());
    EXPECT_EQ(HarbourConfig(), harbourOnDisk) << "unsaved until Save";

    // One Ctrl+Z takes the whole paste back.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Values(), (Shown{"33", "45", "FFFFFF"}));
    EXPECT_EQ(ComboBox(w(), 4, 1)->currentText(), "12");
    EXPECT_EQ(ComboBox(w(), 1, 4)->currentText(), "1");
    EXPECT_FALSE(UnsavedMark(w())->isVisible());

    // Colour lines as people write them change only the colours.
    CopyElsewhere("  shirt.color1 = #c8102e\r\nteam.color2=  00aa00  \r\n");
    ClickMenuItem(w(), PasteSettingsAction(w()));
    EXPECT_EQ(Values(), (Shown{"33", "45", "C8102E"}));
    EXPECT_EQ(FlatEdit(w(), 6)->text(), "00AA00");
    EXPECT_EQ(FlatEdit(w(), 1)->text(), "0B6E4F");
    EXPECT_EQ(ComboBox(w(), 4, 1)->currentText(), "12");

    // Text that holds lines no field can take changes nothing and names them.
    CopyElsewhere("Dear modder,\ncollar = 3\nshirt.color2 = AB,CDEF\n");
    answers.Click("OK");
    ClickMenuItem(w(), PasteSettingsAction(w()));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Paste Kit Settings");
    const std::string told = answers.seen[0].text.toStdString();
    EXPECT_THAT(told, HasSubstr("Nothing was changed"));
    EXPECT_THAT(told, HasSubstr("Line 1: Dear modder,"));
    EXPECT_THAT(told, HasSubstr("Line 3: shirt.color2 = AB,CDEF (shirt.color2 takes six hexadecimal digits"));
    EXPECT_THAT(told, Not(HasSubstr("Line 2")));
    EXPECT_EQ(Values(), (Shown{"33", "45", "C8102E"}));
    EXPECT_EQ(FlatEdit(w(), 1)->text(), "0B6E4F");

    // An empty clipboard is no settings either.
    CopyElsewhere(QString());
    answers.Click("OK");
    ClickMenuItem(w(), PasteSettingsAction(w()));
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_THAT(answers.seen[1].text.toStdString(), HasSubstr("holds no kit settings"));
    EXPECT_EQ(UndoAction(w())->text().remove(u'&'), "Undo Paste Kit Settings") << "the colour paste is the last step";

    SaveAndConfirm();
    const std::string saved = HarbourConfig();
    EXPECT_THAT(saved, HasSubstr("\r\ncollar = 45\r\n"));
    EXPECT_THAT(saved, HasSubstr("\r\nshirt.color1 = C8102E\r\n"));
    EXPECT_THAT(saved, HasSubstr("\r\nteam.color2 = 00AA00\r\n"));
    EXPECT_THAT(saved, HasSubstr("\r\nshirt.color2 = 0B6E4F\r\n"));
}

// Copy gives what Paste takes even when a colour field holds no colour: that
// field is copied without a value and the kit pasted on keeps its own.
TEST_F(PasteJourney, CopyOfAKitWithTextThatIsNoColourPastesAnyway) {
    Start();
    ClickRow("Northbridge FC/Home");
    TypeAndLeave(FlatEdit(w(), 2), "AB,CDEF");
    ClickMenuItem(w(), CopySettingsAction(w()));
    EXPECT_THAT(Clipboard()->text().toStdString(), HasSubstr("\nshirt.color3 = \n"));
    answers.Click("Discard");
    ClickRow("Harbour City/Home");
    ClickMenuItem(w(), PasteSettingsAction(w()));
    EXPECT_EQ(Values(), (Shown{"12", "7", "C8102E"}));
    EXPECT_EQ(FlatEdit(w(), 2)->text(), "0B6E4F");
}

TEST_F(PasteJourney, ColourTypedAsPeopleWriteItIsSavedAsThePickersWriteIt) {
    Start();
    ClickRow("Harbour City/Home");
    QLineEdit* shirt = FlatEdit(w(), 0);

    // Leaving the field stores the six upper-case digits, inside the typing's one step.
    TypeAndLeave(shirt, " #c8102e");
    EXPECT_EQ(shirt->text(), "C8102E");
    EXPECT_FALSE(ShownAsNoColour(shirt));
    EXPECT_EQ(UndoAction(w())->text().remove(u'&'), "Undo Shirt Color 1");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shirt->text(), "FFFFFF");
    EXPECT_FALSE(UndoAction(w())->isEnabled()) << "typing and storing were one step";
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(shirt->text(), "C8102E");

    // Ctrl+S while the focus is still in the field.
    TypeColour(shirt, "#0b6e4f");
    ASSERT_TRUE(shirt->hasFocus());
    SaveAndConfirm();
    EXPECT_THAT(HarbourConfig(), HasSubstr("\r\nshirt.color1 = 0B6E4F\r\n"));
    EXPECT_EQ(shirt->text(), "0B6E4F");
    EXPECT_FALSE(UnsavedMark(w())->isVisible());
    for (const Finding& finding : CheckConfigText(HarbourConfig())) {
        EXPECT_NE(finding.kind, FindingKind::BadColour) << finding.Message();
    }
}

TEST_F(PasteJourney, TextThatIsNoColourIsMarkedAndNeverSaved) {
    Start();
    ClickRow("Harbour City/Home");
    const std::string onDisk = HarbourConfig();
    QLineEdit* socks = FlatEdit(w(), 4);
    const QColor ground = FieldGround(socks);
    EXPECT_FALSE(ShownAsNoColour(socks));

    TypeAndLeave(socks, "AB,CDEF");
    EXPECT_EQ(socks->text(), "AB,CDEF");
    EXPECT_TRUE(ShownAsNoColour(socks)) << "ground " << FieldGround(socks).name().toStdString();
    answers.Click("OK");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Not saved");
    EXPECT_THAT(answers.seen[0].text.toStdString(), HasSubstr("Socks Color (\"AB,CDEF\") holds no colour"));
    EXPECT_EQ(HarbourConfig(), onDisk);

    // Emptied, it is still no colour; leaving the kit with Save keeps the user on it.
    TypeColour(socks, "");
    QTest::keyClick(socks, Qt::Key_Backspace);
    ASSERT_EQ(socks->text(), "");
    EXPECT_TRUE(ShownAsNoColour(socks));
    answers.Click("Save");
    answers.Click("OK");
    ClickRow("Northbridge FC/Home");
    ASSERT_EQ(answers.seen.size(), 3u);
    EXPECT_EQ(answers.seen[2].title, "Not saved");
    EXPECT_EQ(Highlighted(), "Home");
    EXPECT_EQ(ComboBox(w(), 1, 2)->currentText(), "45") << "still on Harbour City";
    EXPECT_EQ(HarbourConfig(), onDisk);

    TypeAndLeave(socks, "ffffff");
    EXPECT_EQ(socks->text(), "FFFFFF");
    EXPECT_EQ(FieldGround(socks), ground);
    SaveAndConfirm();
}

TEST_F(PasteJourney, AKitLoadedWithABadColourShowsItMarkedAndSavesOnceCorrected) {
    const QString config = Kit("Harbour City/Home") + "/config.txt";
    std::string text = ReadBytes(config);
    text.replace(text.find("short.color = 111111"), 20, "short.color = 11,111");
    WriteBytes(config, text);
    Start();
    ClickRow("Harbour City/Home");
    QLineEdit* shorts = FlatEdit(w(), 3);
    EXPECT_EQ(shorts->text(), "11") << "an item ends at a comma";
    EXPECT_TRUE(ShownAsNoColour(shorts));
    EXPECT_FALSE(ShownAsNoColour(FlatEdit(w(), 0)));

    TypeAndLeave(shorts, "#222222");
    EXPECT_FALSE(ShownAsNoColour(shorts));
    SaveAndConfirm();
    EXPECT_THAT(ReadBytes(config), HasSubstr("\r\nshort.color = 222222\r\n"));
}

// Clipboard text no kit's settings could be: refused at once, by its size or by
// the lines in the way, with a message of bounded size; the unsaved edit stays
// and nothing reaches the disk.
TEST_F(PasteJourney, TextThatIsNoSettingsIsRefusedAndTheEditStays) {
    struct Case {
        const char* name;
        QString clipboard;
        std::vector<std::string> told;  // parts of the message
        std::vector<std::string> notTold;
    };
    QString manyBadLines = QStringLiteral("collar = 3\n");
    for (int i = 0; i < 1000; ++i) manyBadLines += QStringLiteral("log line %1\n").arg(i);
    // Short lines, each a problem, past the cap: what froze the window before.
    QString huge;
    while (huge.size() <= 1024 * 1024) huge += QStringLiteral("x\n");
    const std::vector<Case> cases{
        {"a_thousand_bad_lines",
         manyBadLines,
         {"Line 2: log line 0", "Line 9: log line 7", "... and 992 more lines."},
         {"Line 10"}},
        {"more_than_a_megabyte", huge, {"Nothing was changed", "more than 1 MB"}, {"Line 1"}},
        // Three bytes a character in UTF-8: past the cap in bytes, not in characters.
        {"a_megabyte_in_bytes_only", QString(400 * 1024, QChar(0x20AC)), {"more than 1 MB"}, {}},
    };
    Start();
    ClickRow("Harbour City/Home");
    const std::string onDisk = HarbourConfig();
    WheelTo(ComboBox(w(), 1, 0), "34");  // an unsaved edit
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyElsewhere(c.clipboard);
        answers.Click("OK");
        ClickMenuItem(w(), PasteSettingsAction(w()));
        ASSERT_TRUE(answers.AllAnswered());
        EXPECT_EQ(answers.seen.back().title, "Paste Kit Settings");
        const std::string told = answers.seen.back().text.toStdString();
        EXPECT_LT(told.size(), 1500u) << "a message of bounded size";
        for (const std::string& part : c.told) EXPECT_THAT(told, HasSubstr(part));
        for (const std::string& part : c.notTold) EXPECT_THAT(told, Not(HasSubstr(part)));
        EXPECT_EQ(ComboBox(w(), 1, 0)->currentText(), "34");
        EXPECT_EQ(Values(), (Shown{"34", "45", "FFFFFF"}));
        EXPECT_TRUE(UnsavedMark(w())->isVisible());
        EXPECT_EQ(UndoAction(w())->text().remove(u'&'), "Undo Shirt Model") << "no step was added";
    }
    EXPECT_EQ(HarbourConfig(), onDisk);
    // The edit is still the user's to save.
    SaveAndConfirm();
    EXPECT_THAT(HarbourConfig(), HasSubstr("\r\nshirt.model = 34\r\n"));
}

// A colour pasted into its field as it was copied from a line of text: the line
// end is a blank like any other, and Save writes the colour.
TEST_F(PasteJourney, AColourPastedWithItsLineEndIsSaved) {
    for (const QString& copied : {QStringLiteral("c8102e\n"), QStringLiteral("#0b6e4f\r\n")}) {
        SCOPED_TRACE(copied.toStdString());
        Start();
        ClickRow("Harbour City/Home");
        QLineEdit* shirt = FlatEdit(w(), 0);
        CopyElsewhere(copied);
        ActivateWindow();
        QTest::mouseClick(shirt, Qt::LeftButton);
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(shirt->text(), copied) << "the field took the text as copied";
        EXPECT_FALSE(ShownAsNoColour(shirt));
        const QString colour = copied.trimmed().remove(u'#').toUpper();
        SaveAndConfirm();
        EXPECT_EQ(shirt->text(), colour);
        EXPECT_THAT(HarbourConfig(), HasSubstr("\r\nshirt.color1 = " + colour.toStdString() + "\r\n"));
        window.reset();
    }
}

// A page pasted into a colour field: the field takes a colour's room of it, and
// Save's refusal names the field with a short piece of its text.
TEST_F(PasteJourney, APagePastedIntoAColourFieldIsCutAndNamedShortly) {
    Start();
    ClickRow("Harbour City/Home");
    const std::string onDisk = HarbourConfig();
    QLineEdit* socks = FlatEdit(w(), 4);
    QString page;
    while (page.size() < 2 * 1024 * 1024) page += QStringLiteral("Lorem ipsum dolor sit amet,\n");
    CopyElsewhere(page);
    ActivateWindow();
    QTest::mouseClick(socks, Qt::LeftButton);
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_GT(socks->text().size(), 6);
    EXPECT_LE(socks->text().size(), 64) << "a colour's room, not the page";
    EXPECT_TRUE(ShownAsNoColour(socks));

    answers.Click("OK");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Not saved");
    const std::string told = answers.seen[0].text.toStdString();
    EXPECT_THAT(told, HasSubstr("Socks Color (\"Lorem ipsum dolor sit amet,?Lorem ipsum"));
    EXPECT_LT(told.size(), 300u);
    EXPECT_EQ(HarbourConfig(), onDisk);
}

}  // namespace
}  // namespace vardolin::test

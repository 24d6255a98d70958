// Journeys of carrying settings between kits and of typing colours: Copy Kit
// Settings on one kit, Paste Kit Settings on another, Ctrl+Z, pastes of colour
// lines and of text that holds no settings; a colour typed as people write it,
// a text that is no colour, and a kit loaded with one. Each asserts what the
// screen shows, the messages, and the bytes on disk.
#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

#include <gmock/gmock.h>

#include "core/kitcheck.h"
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
    EXPECT_FALSE(w().copySettingsAction()->isEnabled()) << "no kit loaded yet";
    EXPECT_FALSE(w().pasteSettingsAction()->isEnabled());

    ClickRow("Northbridge FC/Home");
    ClickMenuItem(w(), w().copySettingsAction());
    const QString copied = Clipboard()->text();
    EXPECT_TRUE(copied.startsWith("shirt.model = 12\nshort.model = 3\ncollar = 7\n")) << copied.toStdString();
    EXPECT_THAT(copied.toStdString(), HasSubstr("\nback.number.size = 10\n"));
    EXPECT_TRUE(copied.endsWith("\nteam.color2 = FFFFFF\n")) << copied.toStdString();
    EXPECT_EQ(copied.count(u'\n'), 33);

    ClickRow("Harbour City/Home");
    ASSERT_EQ(Values(), (Shown{"33", "45", "FFFFFF"}));
    const QImage harbourSwatch = w().colorPicker(0)->grab().toImage();
    ClickMenuItem(w(), w().pasteSettingsAction());
    EXPECT_EQ(Values(), (Shown{"12", "7", "C8102E"}));
    EXPECT_EQ(w().comboBox(4, 1)->currentText(), "10") << "back number size";
    EXPECT_EQ(w().comboBox(1, 4)->currentText(), "0") << "tight";
    EXPECT_NE(w().colorPicker(0)->grab().toImage(), harbourSwatch) << "the swatch follows the pasted colour";
    EXPECT_EQ(w().undoAction()->text().remove(u'&'), "Undo Paste Kit Settings");
    EXPECT_TRUE(w().unsavedMark()->isVisible());
    EXPECT_EQ(HarbourConfig(), harbourOnDisk) << "unsaved until Save";

    // One Ctrl+Z takes the whole paste back.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Values(), (Shown{"33", "45", "FFFFFF"}));
    EXPECT_EQ(w().comboBox(4, 1)->currentText(), "12");
    EXPECT_EQ(w().comboBox(1, 4)->currentText(), "1");
    EXPECT_FALSE(w().unsavedMark()->isVisible());

    // Colour lines as people write them change only the colours.
    CopyElsewhere("  shirt.color1 = #c8102e\r\nteam.color2=  00aa00  \r\n");
    ClickMenuItem(w(), w().pasteSettingsAction());
    EXPECT_EQ(Values(), (Shown{"33", "45", "C8102E"}));
    EXPECT_EQ(w().flatEdit(6)->text(), "00AA00");
    EXPECT_EQ(w().flatEdit(1)->text(), "0B6E4F");
    EXPECT_EQ(w().comboBox(4, 1)->currentText(), "12");

    // Text that holds lines no field can take changes nothing and names them.
    CopyElsewhere("Dear modder,\ncollar = 3\nshirt.color2 = AB,CDEF\n");
    answers.Click("OK");
    ClickMenuItem(w(), w().pasteSettingsAction());
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Paste Kit Settings");
    const std::string told = answers.seen[0].text.toStdString();
    EXPECT_THAT(told, HasSubstr("Nothing was changed"));
    EXPECT_THAT(told, HasSubstr("Line 1: Dear modder,"));
    EXPECT_THAT(told, HasSubstr("Line 3: shirt.color2 = AB,CDEF (shirt.color2 takes six hexadecimal digits"));
    EXPECT_THAT(told, Not(HasSubstr("Line 2")));
    EXPECT_EQ(Values(), (Shown{"33", "45", "C8102E"}));
    EXPECT_EQ(w().flatEdit(1)->text(), "0B6E4F");

    // An empty clipboard is no settings either.
    CopyElsewhere(QString());
    answers.Click("OK");
    ClickMenuItem(w(), w().pasteSettingsAction());
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_THAT(answers.seen[1].text.toStdString(), HasSubstr("holds no kit settings"));
    EXPECT_EQ(w().undoAction()->text().remove(u'&'), "Undo Paste Kit Settings") << "the colour paste is the last step";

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
    TypeAndLeave(w().flatEdit(2), "AB,CDEF");
    ClickMenuItem(w(), w().copySettingsAction());
    EXPECT_THAT(Clipboard()->text().toStdString(), HasSubstr("\nshirt.color3 = \n"));
    answers.Click("Discard");
    ClickRow("Harbour City/Home");
    ClickMenuItem(w(), w().pasteSettingsAction());
    EXPECT_EQ(Values(), (Shown{"12", "7", "C8102E"}));
    EXPECT_EQ(w().flatEdit(2)->text(), "0B6E4F");
}

TEST_F(PasteJourney, ColourTypedAsPeopleWriteItIsSavedAsThePickersWriteIt) {
    Start();
    ClickRow("Harbour City/Home");
    QLineEdit* shirt = w().flatEdit(0);

    // Leaving the field stores the six upper-case digits, inside the typing's one step.
    TypeAndLeave(shirt, " #c8102e");
    EXPECT_EQ(shirt->text(), "C8102E");
    EXPECT_FALSE(ShownAsNoColour(shirt));
    EXPECT_EQ(w().undoAction()->text().remove(u'&'), "Undo Shirt Color 1");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shirt->text(), "FFFFFF");
    EXPECT_FALSE(w().undoAction()->isEnabled()) << "typing and storing were one step";
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(shirt->text(), "C8102E");

    // Ctrl+S while the focus is still in the field.
    TypeColour(shirt, "#0b6e4f");
    ASSERT_TRUE(shirt->hasFocus());
    SaveAndConfirm();
    EXPECT_THAT(HarbourConfig(), HasSubstr("\r\nshirt.color1 = 0B6E4F\r\n"));
    EXPECT_EQ(shirt->text(), "0B6E4F");
    EXPECT_FALSE(w().unsavedMark()->isVisible());
    for (const Finding& finding : CheckConfigText(HarbourConfig())) {
        EXPECT_NE(finding.kind, FindingKind::BadColour) << finding.Message();
    }
}

TEST_F(PasteJourney, TextThatIsNoColourIsMarkedAndNeverSaved) {
    Start();
    ClickRow("Harbour City/Home");
    const std::string onDisk = HarbourConfig();
    QLineEdit* socks = w().flatEdit(4);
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
    EXPECT_EQ(w().comboBox(1, 2)->currentText(), "45") << "still on Harbour City";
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
    QLineEdit* shorts = w().flatEdit(3);
    EXPECT_EQ(shorts->text(), "11") << "an item ends at a comma";
    EXPECT_TRUE(ShownAsNoColour(shorts));
    EXPECT_FALSE(ShownAsNoColour(w().flatEdit(0)));

    TypeAndLeave(shorts, "#222222");
    EXPECT_FALSE(ShownAsNoColour(shorts));
    SaveAndConfirm();
    EXPECT_THAT(ReadBytes(config), HasSubstr("\r\nshort.color = 222222\r\n"));
}

}  // namespace
}  // namespace vardolin::test

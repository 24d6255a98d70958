// Journeys of a save that changes only what the user changed: a field that shows
// another kit's value is marked on the screen and says why, a config.txt that
// cannot be read is never replaced, and anything else a save would change is
// asked first.
#include <QDir>
#include <QScreen>

#include <gmock/gmock.h>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"

namespace vardolin::test {
namespace {

using ::testing::HasSubstr;

// The config.txt of a shipped kit with the line of KEY taken out.
std::string WithoutLine(std::string config, const std::string& key) {
    const std::size_t at = config.find("\r\n" + key + " = ");
    if (at == std::string::npos) throw std::runtime_error("no line for " + key);
    config.erase(at, config.find("\r\n", at + 2) - at);
    return config;
}

std::string ReplacedLine(std::string config, const std::string& from, const std::string& to) {
    const std::size_t at = config.find("\r\n" + from + "\r\n");
    if (at == std::string::npos) throw std::runtime_error("no line " + from);
    config.replace(at + 2, from.size(), to);
    return config;
}

// The same text as UTF-16 with its byte order mark, as Notepad's "Unicode" saves it.
std::string Utf16(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

class KitFileJourney : public Journey {
protected:
    // A kit folder beside the shipped ones: its config.txt and the kit.png of Harbour City/Home.
    void MakeKit(const QString& path, const std::string& config) {
        WriteBytes(Kit(path) + "/config.txt", config);
        ASSERT_TRUE(QFile::copy(Kit("Harbour City/Home") + "/kit.png", Kit(path) + "/kit.png"));
    }

    // The pixels of FIELD, as the screen shows it, in the amber of a value's mark.
    int MarkPixels(QWidget* field) {
        const QPoint at = field->mapTo(window.get(), QPoint(0, 0));
        const QImage shown =
            window->screen()->grabWindow(window->winId(), at.x(), at.y(), field->width(), field->height()).toImage();
        int amber = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                amber += (c.red() > 200 && c.green() > 90 && c.green() < 150 && c.blue() < 50) ? 1 : 0;
            }
        }
        return amber;
    }
    bool Marked(QWidget* field) {
        return QTest::qWaitFor([&] { return MarkPixels(field) > 2 * field->width(); }, 2000);
    }
    bool Unmarked(QWidget* field) {
        return QTest::qWaitFor([&] { return MarkPixels(field) == 0; }, 2000);
    }
    std::string MarkedCount() {
        return test::MarkedCount(w())->isVisible() ? test::MarkedCount(w())->text().toStdString() : std::string();
    }
    static QString Native(const QString& path) { return QDir::toNativeSeparators(path); }
};

// A key the kit's file lacks shows the kit before's value, marked; a collar edit
// then saves the collar line only, and the missing key stays out of the file.
TEST_F(KitFileJourney, AKeyTheFileLacksIsMarkedAndStaysOutOfTheSave) {
    const std::string lacking = WithoutLine(WithoutLine(ConfigOf("Harbour City/Home"), "shirt.model"), "socks.color");
    MakeKit("Harbour City/Training", lacking);
    Start();
    ClickRow("Northbridge FC/Away");  // shirt model 140
    EXPECT_EQ(MarkedCount(), "");
    EXPECT_TRUE(Unmarked(ComboBox(w(), 1, 0)));

    ClickRow("Harbour City/Training");
    QComboBox* shirtModel = ComboBox(w(), 1, 0);
    QComboBox* collar = ComboBox(w(), 1, 2);
    EXPECT_EQ(shirtModel->currentText(), "140");
    EXPECT_TRUE(Marked(shirtModel)) << "the list shows the amber mark on the screen";
    EXPECT_TRUE(Marked(FlatEdit(w(), 4))) << "and so does the colour field";
    EXPECT_TRUE(Unmarked(collar));
    const QString why = "not in this kit's config.txt: carried over from " + Native("Northbridge FC/Away");
    EXPECT_EQ(shirtModel->toolTip(), why);
    EXPECT_EQ(shirtModel->accessibleDescription(), why);
    EXPECT_EQ(FlatEdit(w(), 4)->accessibleDescription(), why);
    EXPECT_EQ(MarkedCount(), "2 settings marked");

    WheelTo(collar, "46");
    SaveAndConfirm();
    EXPECT_EQ(ConfigOf("Harbour City/Training"), ReplacedLine(lacking, "collar = 45", "collar = 46"));
    // The file still lacks the two keys, so their fields still say so.
    EXPECT_TRUE(Marked(shirtModel));
    EXPECT_EQ(shirtModel->toolTip(), why);
    EXPECT_TRUE(Unmarked(collar));
    EXPECT_EQ(MarkedCount(), "2 settings marked");

    // A value the user gives is the user's: the mark goes, and comes back with Undo.
    WheelTo(shirtModel, "141");
    EXPECT_TRUE(Unmarked(shirtModel));
    EXPECT_EQ(shirtModel->toolTip(), "");
    EXPECT_EQ(MarkedCount(), "1 setting marked");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shirtModel->currentText(), "140");
    EXPECT_TRUE(Marked(shirtModel));
    EXPECT_EQ(MarkedCount(), "2 settings marked");
}

// A value the reading rule takes otherwise (collar 99 shows as 9) and a comment
// line: saving another edit asks first, from Ctrl+S and from the leave question,
// and Cancel writes nothing.
TEST_F(KitFileJourney, WhatTheUserDidNotEditIsAskedBeforeItIsWritten) {
    const std::string odd =
        ReplacedLine(ConfigOf("Harbour City/Home"), "collar = 45", "collar = 99") + "# kept by hand\r\n";
    MakeKit("Harbour City/Odd", odd);
    Start();
    ClickRow("Harbour City/Odd");
    QComboBox* collar = ComboBox(w(), 1, 2);
    EXPECT_EQ(collar->currentText(), "9");
    EXPECT_TRUE(Marked(collar));
    EXPECT_EQ(collar->toolTip(), "config.txt says 99; Collar holds 0 to 75");
    EXPECT_EQ(MarkedCount(), "1 setting marked");
    WheelTo(ComboBox(w(), 1, 0), "34");

    answers.Click("Cancel");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Save Changed");
    const std::string asked = answers.seen[0].text.toStdString();
    EXPECT_THAT(asked, HasSubstr("collar 99 -> 9"));
    EXPECT_THAT(asked, HasSubstr(": # kept by hand"));
    EXPECT_THAT(asked, ::testing::Not(HasSubstr("shirt.model"))) << "the user's own edit is not asked about";
    EXPECT_EQ(ConfigOf("Harbour City/Odd"), odd);

    // Leaving: Save there asks the same, and Cancel keeps the user on the kit.
    answers.Click("Save");
    answers.Click("Cancel");
    ClickRow("Northbridge FC/Home");
    ASSERT_EQ(answers.seen.size(), 3u);
    EXPECT_EQ(answers.seen[1].title, "Unsaved changes");
    EXPECT_EQ(answers.seen[2].text, answers.seen[0].text);
    EXPECT_EQ(Highlighted(), "Odd");
    EXPECT_EQ(ComboBox(w(), 1, 0)->currentText(), "34");
    EXPECT_EQ(ConfigOf("Harbour City/Odd"), odd);

    answers.Click("Save");
    SaveAndConfirm();
    const std::string saved = ReplacedLine(ConfigOf("Harbour City/Home"), "shirt.model = 33", "shirt.model = 34");
    EXPECT_EQ(ConfigOf("Harbour City/Odd"), ReplacedLine(saved, "collar = 45", "collar = 9"));
    EXPECT_TRUE(Unmarked(collar)) << "the file says what is shown now";
    EXPECT_EQ(MarkedCount(), "");
}

// A config.txt saved as Unicode text: the window says so, the groups are shut,
// and Save refuses with the reason instead of writing the kit before's values.
TEST_F(KitFileJourney, AConfigThatCannotBeReadIsNeverReplaced) {
    const std::string unicode = Utf16(ConfigOf("Harbour City/Home"));
    MakeKit("Harbour City/Unicode", unicode);
    Start();
    ClickRow("Northbridge FC/Away");

    answers.Click("OK");
    ClickRow("Harbour City/Unicode");
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Kit folder");
    EXPECT_THAT(answers.seen[0].text.toStdString(), HasSubstr("Unicode"));
    EXPECT_FALSE(GroupBox(w(), 1)->isEnabled());
    EXPECT_TRUE(SaveAction(w())->isEnabled()) << "Save stays, to say why it writes nothing";
    EXPECT_FALSE(CopySettingsAction(w())->isEnabled());
    EXPECT_FALSE(PasteSettingsAction(w())->isEnabled());
    EXPECT_TRUE(Marked(ComboBox(w(), 1, 0)));
    EXPECT_EQ(ComboBox(w(), 1, 0)->accessibleDescription(),
              "this folder's config.txt cannot be read: carried over from " + Native("Northbridge FC/Away"));
    EXPECT_EQ(MarkedCount(), "33 settings marked");

    answers.Click("OK");
    Press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[1].title, "Not saved");
    EXPECT_THAT(answers.seen[1].text.toStdString(), HasSubstr("Unicode"));
    EXPECT_THAT(answers.seen[1].text.toStdString(), HasSubstr("save it as ANSI text or delete it"));
    EXPECT_EQ(ConfigOf("Harbour City/Unicode"), unicode);

    // Nothing of this kit can be unsaved: leaving it asks nothing.
    ClickRow("Northbridge FC/Home");
    EXPECT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(ConfigOf("Harbour City/Unicode"), unicode);
}

}  // namespace
}  // namespace vardolin::test

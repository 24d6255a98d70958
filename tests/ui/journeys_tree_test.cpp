// Journeys through the folder tree: whatever the user highlights, by mouse or
// keyboard, is what the editor shows and what Ctrl+S writes.
#include <gmock/gmock.h>

#include "Journey.h"

namespace vardolin::testing {
namespace {

using ::testing::HasSubstr;

TEST_F(Journey, OneClickOnEachKitShowsThatKit) {
    Start();
    struct Case {
        const char* path;
        Journey::Shown shown;
        const char* picture;  // in the kit folder, or in Temp for the placeholders
    };
    const Case kits[] = {
        {"Northbridge FC/Home", {"12", "7", "C8102E"}, "kit.png"},
        {"Northbridge FC/Away", {"140", "21", "1D3C78"}, "kit.png"},
        {"Harbour City/Home", {"33", "45", "FFFFFF"}, "kit.png"},
        {"Harbour City/Third", {"77", "3", "6A0DAD"}, "No Kit.dle"},
        {"Northbridge FC/Home", {"12", "7", "C8102E"}, "kit.png"},
    };
    for (const Case& kit : kits) {
        SCOPED_TRACE(kit.path);
        ClickRow(kit.path);
        EXPECT_EQ(Highlighted(), QString(kit.path).section(u'/', -1).toStdString());
        EXPECT_EQ(Values(), kit.shown);
        const QString picture = QString(kit.picture) == "kit.png" ? Kit(kit.path) + "/kit.png"
                                                                  : fixture.TempFolder() + "/" + kit.picture;
        EXPECT_TRUE(PreviewShows(picture));
        EXPECT_TRUE(Editable());
        EXPECT_EQ(StatusPath(), QDir::toNativeSeparators(kit.path).toStdString());
    }
    EXPECT_TRUE(answers.seen.empty());
}

// Save one kit, look at a folder that is no kit, then one click on another kit:
// that kit is shown, and Ctrl+S writes it and nothing else.
TEST_F(Journey, ClickAfterANonKitFolderLoadsTheKitClicked) {
    Start();
    ClickRow("Northbridge FC/Home");
    WheelTo(w().comboBox(1, 2), "8");
    SaveAndConfirm();
    EXPECT_THAT(ConfigOf("Northbridge FC/Home"), HasSubstr("\r\ncollar = 8\r\n"));

    ClickRow("Notes");
    EXPECT_TRUE(PreviewShows(fixture.TempFolder() + "/Login.dle"));
    EXPECT_FALSE(w().saveAction()->isEnabled());
    EXPECT_EQ(w().comboBox(1, 0)->currentText().toStdString(), "");

    ClickRow("Northbridge FC/Away");
    EXPECT_EQ(Highlighted(), "Away");
    EXPECT_EQ(Values(), (Shown{"140", "21", "1D3C78"}));
    EXPECT_TRUE(PreviewShows(Kit("Northbridge FC/Away") + "/kit.png"));
    EXPECT_TRUE(Editable());

    const std::string home = ConfigOf("Northbridge FC/Home");
    WheelTo(w().comboBox(1, 0), "141");
    SaveAndConfirm();
    EXPECT_THAT(ConfigOf("Northbridge FC/Away"), HasSubstr("\r\nshirt.model = 141\r\n"));
    EXPECT_EQ(ConfigOf("Northbridge FC/Home"), home);
}

}  // namespace
}  // namespace vardolin::testing

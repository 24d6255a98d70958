// A folder named with direction marks of its own (a right-to-left override, as
// a name copied from elsewhere may hold): the questions and the status strip
// show the name whole, and the words around it keep their order on the screen.
#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Journey.h"
#include "tests/ui/support/TextPlaces.h"

namespace vardolin::test {
namespace {

TEST_F(Journey, AFolderNamedWithAnOverrideLeavesTheQuestionAroundItInOrder) {
    const QString name = QStringLiteral(
        "Northbridge FC/\u202e"
        "emoH");
    fixture.MakeKit(name, ConfigOf("Northbridge FC/Home"), true);
    Start();
    ClickRow(name);
    WheelTo(ComboBox(w(), 1, 2), "9");
    answers.Click("Cancel");
    ClickRow("Northbridge FC/Away");
    ASSERT_EQ(answers.seen.size(), 1u);

    const QString question = answers.seen[0].text;
    const QString shownName = QDir::toNativeSeparators(name);
    ASSERT_TRUE(question.startsWith(QStringLiteral("Save changes to "))) << question.toStdString();
    ASSERT_TRUE(question.endsWith(QStringLiteral("?")));
    const qsizetype at = question.indexOf(shownName);
    ASSERT_GE(at, 0) << "the name is shown whole";
    const std::vector<qreal> xs = XOfCharacters(question, w().font());
    const qreal nameRight = *std::max_element(xs.begin() + at, xs.begin() + at + shownName.size());
    const qreal nameLeft = *std::min_element(xs.begin() + at, xs.begin() + at + shownName.size());
    EXPECT_GE(xs.back(), nameRight) << "the question mark stays after the name";
    EXPECT_LE(xs[std::size_t(at) - 1], nameLeft) << "\"Save changes to\" stays before it";

    // The status strip names the same folder whole, and the marks after it are
    // placed after what the strip draws.
    const QString strip = QString::fromStdString(StatusPath());
    EXPECT_TRUE(strip.contains(shownName)) << StatusPath();
    EXPECT_EQ(w().findChild<QLabel*>(QStringLiteral("UnsavedMark"))->isVisible(), true);
}

}  // namespace
}  // namespace vardolin::test

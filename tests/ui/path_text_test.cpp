// Names of the user's folders inside the editor's sentences: whatever direction
// marks a name holds, the words around it keep their order on the screen.

#include <gtest/gtest.h>

#include <QFont>

#include <algorithm>
#include <ostream>
#include <vector>

#include "tests/ui/support/TextPlaces.h"
#include "ui/PathText.h"

namespace vardolin::ui {
namespace {

struct NameCase {
    const char* name;
    QString folder;
    bool wrapped;
};

void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }

class ShownNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShownNames, KeepTheSentenceInItsOrder) {
    const NameCase& c = GetParam();
    const QString shown = isolated(c.folder);
    EXPECT_EQ(shown != c.folder, c.wrapped);
    EXPECT_TRUE(shown.contains(c.folder)) << "the name itself is shown whole";

    const QString before = QStringLiteral("Save changes to ");
    const QString after = QStringLiteral(" now?");
    const QString sentence = before + shown + after;
    const std::vector<qreal> xs = test::XOfCharacters(sentence, QFont());
    // The words before the name stand left of it, the words after it right of
    // it and in their own order, as in a sentence with a plain name.
    const qsizetype nameEnd = before.size() + shown.size();
    const qreal nameLeft = *std::min_element(xs.begin() + before.size(), xs.begin() + nameEnd);
    const qreal nameRight = *std::max_element(xs.begin() + before.size(), xs.begin() + nameEnd);
    for (qsizetype i = 1; i < before.size(); ++i) EXPECT_LT(xs[i - 1], xs[i]) << "before, at " << i;
    EXPECT_LE(xs[before.size() - 1], nameLeft);
    for (qsizetype i = nameEnd + 1; i < sentence.size(); ++i) EXPECT_LT(xs[i - 1], xs[i]) << "after, at " << i;
    EXPECT_GE(xs[nameEnd], nameRight);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShownNames,
    ::testing::Values(NameCase{"plain", QStringLiteral("GDB/Saltmere Rovers/Home"), false},
                      NameCase{"accents", QStringLiteral("GDB/Atl\u00e9tico Norte"), false},
                      NameCase{"hebrew", QStringLiteral("GDB/\u05d4\u05e4\u05d5\u05e2\u05dc/Home"), true},
                      NameCase{"arabic_digits", QStringLiteral("GDB/\u0627\u0644\u0646\u0627\u062f\u064a 12"), true},
                      NameCase{"right_to_left_override", QStringLiteral("GDB/\u202eemoH"), true},
                      NameCase{"override_closed", QStringLiteral("GDB/\u202eemoH\u202c/kit"), true},
                      NameCase{"stray_pop_isolate", QStringLiteral("GDB/\u2069\u202eemoH"), true},
                      NameCase{"open_isolate", QStringLiteral("GDB/\u2067\u05d0\u05d1"), true}),
    [](const ::testing::TestParamInfo<NameCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vardolin::ui

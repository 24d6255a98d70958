// How the find field compares what is typed with a folder's path: accents and
// case ignored, letters that are no base letter with a mark left alone, every
// word needed in any order, '/' or '\' as the boundary between folders, and
// names that are no valid text matched only by what they really hold.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "ui/NameFolding.h"

namespace vardolin::test {
namespace {

struct FoldCase {
    const char* name;
    QStringList folders;  // the names from the folder below the root down to the one matched
    QString typed;
    bool found;
};

void PrintTo(const FoldCase& c, std::ostream* out) { *out << c.name; }

class NameFolding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(NameFolding, MatchesAsUsersType) {
    const FoldCase& c = GetParam();
    QString path;
    for (const QString& folder : c.folders) path = ui::foldedChildPath(path, folder);
    EXPECT_EQ(ui::matchesAll(path, ui::findWords(c.typed)), c.found)
        << "folded path \"" << path.toStdString() << "\", typed \"" << c.typed.toStdString() << "\"";
}

const QString kDecomposedAtletico = QStringLiteral("Atle\u0301tico Norte");  // e and a combining acute

INSTANTIATE_TEST_SUITE_P(
    Cases, NameFolding,
    ::testing::Values(
        FoldCase{"accent_left_out", {QStringLiteral("Atlético Norte")}, QStringLiteral("atletico"), true},
        FoldCase{"accent_typed_on_plain_name", {QStringLiteral("Atletico Norte")}, QStringLiteral("ATLÉTICO"), true},
        FoldCase{"decomposed_name_precomposed_text", {kDecomposedAtletico}, QStringLiteral("atlético"), true},
        FoldCase{"decomposed_text", {QStringLiteral("Atlético Norte")}, kDecomposedAtletico, true},
        FoldCase{"cedilla_caron_umlaut",
                 {QStringLiteral("Fenerbahçe Plzeň Malmö")},
                 QStringLiteral("bahce plzen malmo"),
                 true},
        FoldCase{"greek_accent_and_final_sigma", {QStringLiteral("Αθλητικός Πύργος")}, QStringLiteral("ΠΥΡΓΟΣ"), true},
        FoldCase{"compatibility_forms", {QStringLiteral("\uFB01nal \uFF26\uFF23")}, QStringLiteral("final fc"), true},
        FoldCase{"mark_outside_the_first_plane", {QStringLiteral("a\U0001D167b")}, QStringLiteral("ab"), true},
        // Letters of their own are no letter with a mark: they fold by case only.
        FoldCase{"o_with_stroke_stays", {QStringLiteral("Øresund FC")}, QStringLiteral("oresund"), false},
        FoldCase{"o_with_stroke_by_case", {QStringLiteral("Øresund FC")}, QStringLiteral("øresund"), true},
        FoldCase{"l_with_stroke_stays", {QStringLiteral("Łódź Kolejarz")}, QStringLiteral("lodz"), false},
        FoldCase{"l_with_stroke_rest_folds", {QStringLiteral("Łódź Kolejarz")}, QStringLiteral("łodz"), true},
        FoldCase{"sharp_s_is_not_ss", {QStringLiteral("Weißenfels SV")}, QStringLiteral("weissenfels"), false},
        FoldCase{"sharp_s_itself", {QStringLiteral("Weißenfels SV")}, QStringLiteral("WEIßENFELS"), true},
        // Words: every one, in any order, anywhere along the path.
        FoldCase{"words_across_folders",
                 {QStringLiteral("Saltmere Rovers"), QStringLiteral("Home")},
                 QStringLiteral("saltmere home"),
                 true},
        FoldCase{"words_in_any_order",
                 {QStringLiteral("Saltmere Rovers"), QStringLiteral("Home")},
                 QStringLiteral("home  saltmere"),
                 true},
        FoldCase{"every_word_needed",
                 {QStringLiteral("Saltmere Rovers"), QStringLiteral("Home")},
                 QStringLiteral("saltmere away"),
                 false},
        FoldCase{"no_break_space_separates",
                 {QStringLiteral("Saltmere Rovers"), QStringLiteral("Home")},
                 QStringLiteral("home\u00A0saltmere"),
                 true},
        FoldCase{"only_blanks_find_nothing", {QStringLiteral("Saltmere Rovers")}, QStringLiteral("  "), false},
        // The boundary between folders.
        FoldCase{"slash_across_the_boundary",
                 {QStringLiteral("Saltmere Rovers"), QStringLiteral("Home")},
                 QStringLiteral("saltmere rovers/home"),
                 true},
        FoldCase{"backslash_across_the_boundary",
                 {QStringLiteral("Saltmere Rovers"), QStringLiteral("Home")},
                 QStringLiteral("Rovers\\HOME"),
                 true},
        FoldCase{"boundary_then_the_folder_below",
                 {QStringLiteral("Saltmere Rovers"), QStringLiteral("Home")},
                 QStringLiteral("rovers/away"),
                 false},
        FoldCase{"slash_first_starts_a_name",
                 {QStringLiteral("Saltmere Rovers"), QStringLiteral("Home")},
                 QStringLiteral("/home"),
                 true},
        FoldCase{"slash_first_not_inside_a_name",
                 {QStringLiteral("Saltmere Rovers"), QStringLiteral("Home")},
                 QStringLiteral("/rovers"),
                 false},
        // A Linux name that is no UTF-8 shows a replacement character; a Windows
        // name that is no UTF-16 keeps a lone surrogate. Neither stands for a letter.
        FoldCase{"replacement_character_is_no_letter", {QStringLiteral("Caf\uFFFD")}, QStringLiteral("cafe"), false},
        FoldCase{
            "replacement_character_rest_matches", {QStringLiteral("Caf\uFFFD Sur")}, QStringLiteral("caf sur"), true},
        FoldCase{
            "lone_surrogate", {QString(QChar(0xD800)) + QStringLiteral("\u0301Norte")}, QStringLiteral("norte"), true}),
    [](const ::testing::TestParamInfo<FoldCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vardolin::test

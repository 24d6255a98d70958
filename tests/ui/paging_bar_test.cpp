// The paging scroll bars show which page is up: on the first page the thumb stands
// at the top, on the second at the bottom, and each arrow click turns the page.
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/support/Controls.h"
#include "tests/ui/support/Form1Harness.h"

namespace vardolin::test {
namespace {

// A part of the scroll bar as the style draws it.
QRect Part(const QScrollBar& bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

enum class Thumb { AtTop, AtBottom };

void ExpectThumb(const QScrollBar& bar, Thumb where) {
    const QRect groove = Part(bar, QStyle::SC_ScrollBarGroove);
    const QRect thumb = Part(bar, QStyle::SC_ScrollBarSlider);
    ASSERT_FALSE(thumb.isEmpty());
    if (where == Thumb::AtTop) {
        EXPECT_EQ(thumb.top(), groove.top());
    } else {
        EXPECT_EQ(thumb.bottom(), groove.bottom());
    }
    EXPECT_LT(thumb.height(), groove.height()) << "a thumb that fills the groove tells nothing";
}

std::vector<QString> VisibleCaptions(const ui::Form1& w, int array) {
    std::vector<QString> captions;
    for (int i = 0; i < 7; ++i) {
        const QLabel* label = Label(w, array, i);
        if (label != nullptr && !label->isHidden()) captions.push_back(label->text());
    }
    return captions;
}

TEST(PagingBars, ThumbTellsThePageAndEachArrowClickTurnsIt) {
    Form1Harness h;
    ui::Form1& w = *h.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    struct Group {
        int bar;
        std::vector<QString> firstPage, secondPage;
    };
    const Group groups[] = {
        {2,
         {"Shirt Color 1", "Shirt Color 2", "Shirt Color 3", "Short Color", "Socks Color", "Team Color1"},
         {"Team Color2"}},
        {3, {"X", "Y", "Size", "Side"}, {"Enable"}},
        {4, {"Y", "Size", "Style", "Spacing"}, {"Enable"}},
        {6, {"Y", "Size", "Style", "Layout"}, {"Shape", "Enable"}},
    };
    const QStyle::SubControl down = QStyle::SC_ScrollBarAddLine;
    const QStyle::SubControl up = QStyle::SC_ScrollBarSubLine;
    for (const Group& g : groups) {
        SCOPED_TRACE(g.bar);
        QScrollBar& bar = *ScrollBar(w, g.bar);
        EXPECT_EQ(VisibleCaptions(w, g.bar), g.firstPage);
        ExpectThumb(bar, Thumb::AtTop);
        // Down, down again (there is nothing further: the second page stays), up,
        // and up again (the bar is at its end: the first page stays).
        const struct {
            QStyle::SubControl arrow;
            Thumb thumb;
        } clicks[] = {{down, Thumb::AtBottom}, {down, Thumb::AtBottom}, {up, Thumb::AtTop}, {up, Thumb::AtTop}};
        for (const auto& click : clicks) {
            QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, Part(bar, click.arrow).center());
            EXPECT_EQ(VisibleCaptions(w, g.bar), click.thumb == Thumb::AtTop ? g.firstPage : g.secondPage);
            ExpectThumb(bar, click.thumb);
        }
        EXPECT_EQ(bar.value(), bar.minimum());
    }
}

}  // namespace
}  // namespace vardolin::test

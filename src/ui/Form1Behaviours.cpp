// Behaviours of the setting rows: colour picks, the number samples and paging.
//
// The decisions live in plain code (SampleGeometry, Paging, FormatColourText);
// this file copies the controls' state in, runs the decision and writes back
// only what changed, so a pick never disturbs a control it has no business with.
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Form1.h"
#include "ImageView.h"
#include "Paging.h"
#include "Pictures.h"
#include "SampleGeometry.h"
#include "colourtext.h"
#include "keytable.h"

namespace vardolin::ui {

namespace {

constexpr int kColourRows = 7;

std::optional<QColor> AskColourWithDialog(QWidget* parent, const QColor& current) {
    const QColor chosen = QColorDialog::getColor(current, parent);
    if (!chosen.isValid()) {
        return std::nullopt;  // the user cancelled
    }
    return chosen;
}

// The picker reports a colour as 0x00BBGGRR: red in the lowest byte.
std::int32_t PickedValue(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.red()) |
                                     (static_cast<std::uint32_t>(rgb.green()) << 8) |
                                     (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

SampleView ReadView(const ImageView& view) {
    return SampleView{static_cast<float>(view.leftTwips()), static_cast<float>(view.topTwips()),
                      static_cast<float>(view.widthTwips()), static_cast<float>(view.heightTwips()), view.opacity(),
                      !view.isHidden()};
}

// A sample is drawn only where it lies over the kit preview: a high, large back
// number would otherwise cover the folder tree above it. Its place stays as
// computed; only the part outside the preview is not drawn.
void KeepInsidePreview(ImageView& sample, const QWidget& preview) {
    const QRect inside = preview.geometry().translated(-sample.pos()).intersected(sample.rect());
    if (inside == sample.rect()) {
        sample.clearMask();
    } else if (inside.isEmpty()) {
        // An empty mask would mean no mask at all: one pixel beside the view draws nothing.
        sample.setMask(QRegion(-1, -1, 1, 1));
    } else {
        sample.setMask(QRegion(inside));
    }
}

void WriteView(ImageView& view, const SampleView& before, const SampleView& after, const QWidget& preview) {
    if (after.left != before.left || after.top != before.top || after.width != before.width ||
        after.height != before.height) {
        view.setTwipGeometry(after.left, after.top, after.width, after.height);
        KeepInsidePreview(view, preview);
    }
    if (after.opacity != before.opacity) {
        view.setOpacity(after.opacity);
    }
    if (after.visible != before.visible) {
        view.setVisible(after.visible);
    }
}

template <std::size_t N>
std::array<std::string, N> ReadLists(const Form1& form, int array) {
    std::array<std::string, N> texts;
    for (std::size_t i = 0; i < N; ++i) {
        if (const QComboBox* combo = form.comboBox(array, static_cast<int>(i))) {
            texts[i] = combo->currentText().toStdString();
        }
    }
    return texts;
}

// Shows the filled-in texts. They are always entries of their lists ("0" or "1");
// a text that were none would leave the list as it was.
template <std::size_t N>
void WriteLists(const Form1& form, int array, const std::array<std::string, N>& before,
                const std::array<std::string, N>& after) {
    for (std::size_t i = 0; i < N; ++i) {
        if (after[i] == before[i]) {
            continue;
        }
        if (QComboBox* combo = form.comboBox(array, static_cast<int>(i))) {
            const int entry = combo->findText(QString::fromStdString(after[i]), Qt::MatchExactly);
            if (entry >= 0) {
                combo->setCurrentIndex(entry);
            }
        }
    }
}

}  // namespace

QColor Form1::PickerColour(int index) const {
    if (index < 0 || index >= kColourRows || !pickerColours_[static_cast<std::size_t>(index)].isValid()) {
        return QColor(Qt::black);  // the colour of the field's first text, 000000
    }
    return pickerColours_[static_cast<std::size_t>(index)];
}

void Form1::OnColourTextChanged(int index) {
    if (index < 0 || index >= kColourRows) {
        return;
    }
    const auto row = static_cast<std::size_t>(index);
    const QString text = flatEdits_[row]->text();
    if (!IsColourText(text.toStdString())) {
        return;  // half typed or not a colour: the swatch keeps the last colour
    }
    const QColor colour = QColor::fromRgb(static_cast<QRgb>(text.toUInt(nullptr, 16)));
    if (colour != PickerColour(index)) {
        pickerColours_[row] = colour;
        colorPickers_[row]->setIcon(ColourSwatch(colour));
    }
}

void Form1::OnColourPicked(int index) {
    if (index < 0 || index >= kColourRows) {
        return;
    }
    const auto row = static_cast<std::size_t>(index);
    const ColourChooser& ask = colourChooser_ ? colourChooser_ : ColourChooser(AskColourWithDialog);
    const std::optional<QColor> chosen = ask(this, PickerColour(index));
    if (!chosen || !chosen->isValid()) {
        return;  // a cancelled pick changes nothing
    }
    // The swatch follows the text written, which is the chosen colour.
    const std::int32_t picked = PickedValue(*chosen);
    flatEdits_[row]->setText(QString::fromStdString(FormatColourText(picked)));
}

void Form1::OnShortNumberPicked(int index) {
    ShortNumberState state;
    state.lists = ReadLists<5>(*this, 3);
    state.right = ReadView(*rightShortSample_);
    state.left = ReadView(*leftShortSample_);
    const ShortNumberState before = state;
    PickShortNumber(state, index);
    WriteLists(*this, 3, before.lists, state.lists);
    WriteView(*rightShortSample_, before.right, state.right, *kitPreview_);
    WriteView(*leftShortSample_, before.left, state.left, *kitPreview_);
}

void Form1::OnBackNumberPicked(int index) {
    BackNumberState state;
    state.lists = ReadLists<5>(*this, 4);
    state.sample = ReadView(*backSample_);
    const BackNumberState before = state;
    PickBackNumber(state, index);
    WriteLists(*this, 4, before.lists, state.lists);
    WriteView(*backSample_, before.sample, state.sample, *kitPreview_);
}

void Form1::OnFrontNumberPicked(int index) {
    FrontNumberState state;
    state.lists = ReadLists<4>(*this, 5);
    state.sample = ReadView(*frontSample_);
    const FrontNumberState before = state;
    PickFrontNumber(state, index);
    WriteLists(*this, 5, before.lists, state.lists);
    WriteView(*frontSample_, before.sample, state.sample, *kitPreview_);
}

void Form1::LayOutNumberSamples() {
    const SampleLayout layout = LayOutSamples(ReadLists<5>(*this, 3), ReadLists<5>(*this, 4), ReadLists<4>(*this, 5));
    // Each view keeps its opacity and visibility: loading decides those.
    auto place = [this](ImageView& view, const SampleView& laidOut) {
        const SampleView before = ReadView(view);
        SampleView after = before;
        after.left = laidOut.left;
        after.top = laidOut.top;
        after.width = laidOut.width;
        after.height = laidOut.height;
        WriteView(view, before, after, *kitPreview_);
    };
    place(*backSample_, layout.back);
    place(*frontSample_, layout.front);
    place(*rightShortSample_, layout.right);
    place(*leftShortSample_, layout.left);
}

SamplePlacement Form1::SamplePlaces() const {
    return {ReadView(*backSample_), ReadView(*frontSample_), ReadView(*rightShortSample_), ReadView(*leftShortSample_)};
}

void Form1::PlaceSamples(const std::vector<std::pair<Sample, SampleView>>& samples) {
    for (const auto& [sample, place] : samples) {
        ImageView* view = backSample_;
        switch (sample) {
        case Sample::Back:
            break;
        case Sample::Front:
            view = frontSample_;
            break;
        case Sample::RightShort:
            view = rightShortSample_;
            break;
        case Sample::LeftShort:
            view = leftShortSample_;
            break;
        }
        WriteView(*view, ReadView(*view), place, *kitPreview_);
    }
}

void Form1::OnPagingScrollBarChanged(int scrollBarNumber) {
    PagedGroup group{};
    switch (scrollBarNumber) {
    case 2:
        group = PagedGroup::Colour;
        break;
    case 3:
        group = PagedGroup::ShortNumber;
        break;
    case 4:
        group = PagedGroup::BackNumber;
        break;
    case 6:
        group = PagedGroup::BackName;
        break;
    default:
        return;  // ScrollBar1 and ScrollBar5 page nothing
    }
    const QScrollBar* bar = scrollBar(scrollBarNumber);
    if (bar == nullptr) {
        return;
    }
    for (const VisibilityStep& step : PagingSteps(group, bar->value())) {
        QWidget* control = nullptr;
        if (step.slot == 0) {
            control = label(scrollBarNumber, step.row);
        } else if (group == PagedGroup::Colour) {
            control = step.slot == 1 ? static_cast<QWidget*>(flatEdit(step.row)) : colorPicker(step.row);
        } else {
            control = comboBox(scrollBarNumber, step.row);
        }
        if (control != nullptr) {
            control->setVisible(step.visible);
        }
    }
}

}  // namespace vardolin::ui

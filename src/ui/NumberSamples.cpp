/*
 * Creates the four number-sample image views on the client area and moves them as placements in
 * twips. placement reads every view back as a SampleView, write changes only the parts of a view
 * that differ, and place and layOut feed write, the first from a list of places, the second from
 * placeForKit's layout of the kit's lists. Whenever a view moves or resizes, its mask is redone so
 * that only the part over the preview is drawn.
 */
#include "ui/NumberSamples.h"

#include <QRegion>

#include "ui/ImageView.h"
#include "ui/Pictures.h"

namespace vardolin::ui {

namespace {

// Twips are carried as floats; a view counts as visible only while not hidden.
SampleView readView(const ImageView& view) {
    return SampleView{static_cast<float>(view.leftTwips()),
                      static_cast<float>(view.topTwips()),
                      static_cast<float>(view.widthTwips()),
                      static_cast<float>(view.heightTwips()),
                      view.opacity(),
                      !view.isHidden()};
}

// A sample is drawn only where it lies over the kit preview: a high, large back
// number would otherwise cover the folder tree above it. Its place stays as
// computed; only the part outside the preview is not drawn.
void keepInsidePreview(ImageView& sample, const QWidget& preview) {
    // Shifting the preview's rectangle by minus the sample's position puts it in the sample's
    // coordinates, as long as both views share a parent. For example, a 40×60 sample at (100,50)
    // and a preview whose top is at y 80 give inside = (0,30,40,30), so only the lower half is
    // drawn.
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

// One sample's look: its object name, its starting place, the picture size it is drawn at, and its
// rotation in degrees.
struct Design {
    const char* name;
    SampleView start;
    QSize picture;
    int rotation;
};

// In the order of Sample.
const Design kDesigns[kSampleCount] = {
    {"BackNumberSample", kBackSampleStart, QSize(128, 208), 0},
    {"FrontNumberSample", kFrontSampleStart, QSize(64, 104), 0},
    {"RightShortNumberSample", kRightShortSampleStart, QSize(64, 104), 270},
    {"LeftShortNumberSample", kLeftShortSampleStart, QSize(64, 104), 90},
};

}  // namespace

NumberSamples::NumberSamples(QWidget* client, const QWidget* preview) : QObject(client), preview_(preview) {
    // The views are created in this order, and each raise puts it above those before it. kDesigns
    // is indexed by the Sample value, so its order must follow Sample.
    for (const Sample sample : {Sample::Back, Sample::Front, Sample::LeftShort, Sample::RightShort}) {
        const auto i = static_cast<std::size_t>(sample);
        const Design& design = kDesigns[i];
        auto* view = new ImageView(client);
        view->setObjectName(QLatin1String(design.name));
        view->setTwipGeometry(design.start.left, design.start.top, design.start.width, design.start.height);
        // The samples start hidden (opacity 0): their digits are drawn when first shown.
        view->setDrawnPicture(design.picture, sampleDigit);
        if (design.rotation != 0) {
            view->setRotation(design.rotation);
        }
        view->setOpacity(design.start.opacity);
        view->raise();
        views_[i] = view;
    }
    sampleView(Sample::Back)->setMirror(2);
}

SamplePlacement NumberSamples::placement() const {
    SamplePlacement placement;
    for (std::size_t i = 0; i < kSampleCount; ++i) {
        placement[i] = readView(*views_[i]);
    }
    return placement;
}

// Each part is compared first and only changed parts are set. The mask is redone only when the
// geometry changes, because only the place decides what lies over the preview.
void NumberSamples::write(Sample sample, const SampleView& after) {
    ImageView& view = *sampleView(sample);
    const SampleView before = readView(view);
    if (after.left != before.left || after.top != before.top || after.width != before.width ||
        after.height != before.height) {
        view.setTwipGeometry(after.left, after.top, after.width, after.height);
        keepInsidePreview(view, *preview_);
    }
    if (after.opacity != before.opacity) {
        view.setOpacity(after.opacity);
    }
    if (after.visible != before.visible) {
        view.setVisible(after.visible);
    }
}

void NumberSamples::place(const std::vector<std::pair<Sample, SampleView>>& samples) {
    // The pairs are applied in list order, and samples not listed keep their place.
    for (const auto& [sample, place] : samples) {
        write(sample, place);
    }
}

void NumberSamples::layOut(const std::array<std::string, 5>& shortLists, const std::array<std::string, 5>& backLists,
                           const std::array<std::string, 4>& frontLists) {
    // placeForKit starts from the views' current placement, and all of its result is written back.
    const SamplePlacement placed = placeForKit(placement(), shortLists, backLists, frontLists);
    for (std::size_t i = 0; i < kSampleCount; ++i) {
        write(static_cast<Sample>(i), placed[i]);
    }
}

void NumberSamples::showForKit(int backOpacity, int frontOpacity, bool backHighlight) {
    sampleView(Sample::Back)->setOpacity(backOpacity);
    // A false highlight leaves the current quality as it is; it is never turned back off here.
    if (backHighlight) {
        sampleView(Sample::Back)->setHighQuality(true);
    }
    sampleView(Sample::Front)->setOpacity(frontOpacity);
}

}  // namespace vardolin::ui

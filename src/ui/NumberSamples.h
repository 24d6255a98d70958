#pragma once
// The four sample digits over the kit preview: where they stand, how large and
// how opaque they are. They start on the rectangles SampleGeometry gives and
// move by its rules when the user picks a number option; loading shows or hides
// them, and undo puts them back where a step found them.

#include <QObject>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "ui/SampleGeometry.h"

class QWidget;

namespace vardolin::ui {

class ImageView;

class NumberSamples : public QObject {
    Q_OBJECT
public:
    // Makes the samples on CLIENT, over PREVIEW, at opacity 0.
    NumberSamples(QWidget* client, const QWidget* preview);

    ImageView* sampleView(Sample sample) const { return views_[static_cast<std::size_t>(sample)]; }

    // Where the samples stand now, in the order of Sample.
    SamplePlacement placement() const;
    void place(const std::vector<std::pair<Sample, SampleView>>& samples);

    // Places the samples for a kit whose lists show these texts; changes no opacity.
    void layOut(const std::array<std::string, 5>& shortLists, const std::array<std::string, 5>& backLists,
                const std::array<std::string, 4>& frontLists);
    // The back and front samples as loading decides them; the short ones are not touched.
    void showForKit(int backOpacity, int frontOpacity, bool backHighlight);

private:
    void write(Sample sample, const SampleView& after);

    const QWidget* preview_;
    std::array<ImageView*, kSampleCount> views_{};
};

}  // namespace vardolin::ui

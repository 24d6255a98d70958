// The editor window's folder tree and kit selection, each beside its baseline:
// the tree on a folder of 20,000 kit folders against a bare read and natural
// sort of the same names (and, for information, against a tree on a folder of
// 10), selecting a kit folder until its preview is painted against reading
// the same two files and painting the picture in a bare widget, and a paste of
// 50 MB of clipboard text against a paste of a kit's own settings.
//
// Usage: ui_bench [benchmark options] FLAT20000 FLAT10 KITDIR_A KITDIR_B TEMPDIR

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench/paint_counter.h"
#include "core/fileio.h"
#include "tests/ui/support/Controls.h"
#include "ui/FolderTree.h"
#include "ui/Form1.h"
#include "ui/ImageView.h"

namespace {

using namespace vardolin::test;

QString gFlat20000, gFlat10, gKitA, gKitB, gTempDir;

using vardolin::bench::PaintCounter;

// Runs the event loop until DONE holds; false after a minute without it.
template <class Done>
bool Wait(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timer.elapsed() > 60000) return false;
    }
    return true;
}

// Opening the tree: a new tree rooted at the folder, until NEEDED rows are listed
// and painted. A screenful is what opening shows; every row is the full listing.
enum class Until { Screenful, AllRows };
constexpr int kScreenful = 25;  // rows that fill the tree's 600-pixel height

void TreeOpen(benchmark::State& state, const QString& folder, int rows, Until until) {
    const int needed = until == Until::AllRows ? rows : std::min(rows, kScreenful);
    for (auto _ : state) {
        auto* tree = new vardolin::ui::FolderTree;
        tree->resize(280, 600);
        PaintCounter painted(tree->viewport());
        tree->show();
        tree->setRootFolder(folder);
        vardolin::ui::FolderModel* model = tree->folderModel();
        if (until == Until::AllRows) {
            // The tree hands rows out as it scrolls; every row at once is what
            // scrolling to the end (or a search through all rows) costs.
            model->fetchAll(tree->rootIndex());
        }
        int paintsWithRows = -1;
        const bool ok = Wait([&] {
            if (paintsWithRows < 0) {
                if (model->rowCount(tree->rootIndex()) >= needed) {
                    // One more paint, so the rows are surely on the screen.
                    paintsWithRows = painted.paints;
                    tree->viewport()->update();
                }
                return false;
            }
            return painted.paints > paintsWithRows;
        });
        if (!ok) state.SkipWithError("the tree did not list the folder");
        delete tree;
    }
    state.counters["rows"] = needed;
}

// The floor of opening: every name of the folder read with a bare opendir/readdir
// loop and sorted in the tree's own natural order (its sort key per name). No
// tree can show the first rows in order before it has seen every name.
void BM_BareReadSort20000(benchmark::State& state) {
    const QByteArray folder = QFile::encodeName(gFlat20000);
    std::size_t count = 0;
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> names;  // key, name
        DIR* dir = opendir(folder.constData());
        if (dir == nullptr) {
            state.SkipWithError("cannot read the folder");
            break;
        }
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::string name(entry->d_name);
            names.emplace_back(vardolin::ui::FolderModel::naturalKey(name), std::move(name));
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
        count = names.size();
    }
    state.counters["names"] = static_cast<double>(count);
}

void BM_TreeOpen20000(benchmark::State& state) { TreeOpen(state, gFlat20000, 20000, Until::Screenful); }
void BM_TreeOpen10(benchmark::State& state) { TreeOpen(state, gFlat10, 10, Until::Screenful); }
void BM_TreeListAll20000(benchmark::State& state) { TreeOpen(state, gFlat20000, 20000, Until::AllRows); }
void BM_TreeListAll10(benchmark::State& state) { TreeOpen(state, gFlat10, 10, Until::AllRows); }

// Selecting a kit folder in the editor until the preview has been painted with it.
void BM_SelectKitToPreview(benchmark::State& state) {
    vardolin::ui::Form1 form(vardolin::UnpackedLocations(gTempDir.toStdString()));
    form.ReadSettings();
    form.FillValueLists();
    form.setNotifier([](QWidget*, QMessageBox::Icon, const QString&, const QString&) {});
    form.show();
    vardolin::ui::FolderTree* tree = FolderTreeview1(form);
    PaintCounter previewPaints(KitPreview(form));
    Wait([&] { return previewPaints.paints > 0; });
    bool useA = true;
    for (auto _ : state) {
        const QString kit = useA ? gKitA : gKitB;
        useA = !useA;
        const int before = previewPaints.paints;
        if (!tree->selectFolder(kit)) {
            state.SkipWithError("kit folder not below the tree's root");
            break;
        }
        if (!Wait([&] { return previewPaints.paints > before && KitPreview(form)->picturePath().startsWith(kit); })) {
            state.SkipWithError("the preview was not painted");
            break;
        }
    }
}

// The floor: read config.txt, load kit.png and paint it stretched in a bare widget.
class Picture : public QWidget {
public:
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(rect(), image);
    }
};

void BM_ReadAndPaintPicture(benchmark::State& state) {
    Picture picture;
    picture.resize(256, 256);
    PaintCounter paints(&picture);
    picture.show();
    Wait([&] { return paints.paints > 0; });
    bool useA = true;
    for (auto _ : state) {
        const QString kit = useA ? gKitA : gKitB;
        useA = !useA;
        auto bytes = vardolin::ReadFileBytes((kit + "/config.txt").toStdString());
        benchmark::DoNotOptimize(bytes);
        const int before = paints.paints;
        picture.image = QImage(kit + "/kit.png");
        picture.update();
        if (!Wait([&] { return paints.paints > before; })) {
            state.SkipWithError("not painted");
            break;
        }
    }
}

// Pasting: the editor with a kit loaded, its Paste Kit Settings action fired
// with the clipboard as the user left it. A huge clipboard must be refused at
// once and without the window's memory growing with the text; the peak resident
// size is reset before the runs and read after them.
long ResidentKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ')[0].toLong();
    }
    return -1;
}

void ResetPeakResident() {
    const int file = ::open("/proc/self/clear_refs", O_WRONLY);
    if (file < 0) return;
    if (::write(file, "5", 1) != 1) { /* the peak then counts from the start: a bound still */
    }
    ::close(file);
}

void Paste(benchmark::State& state, const QString& clipboardText) {
    vardolin::ui::Form1 form(vardolin::UnpackedLocations(gTempDir.toStdString()));
    form.ReadSettings();
    form.FillValueLists();
    int refusals = 0;
    form.setNotifier([&](QWidget*, QMessageBox::Icon, const QString&, const QString&) { ++refusals; });
    form.show();
    PaintCounter previewPaints(KitPreview(form));
    if (!FolderTreeview1(form)->selectFolder(gKitA) ||
        !Wait([&] { return KitPreview(form)->picturePath().startsWith(gKitA); })) {
        state.SkipWithError("the kit was not loaded");
        return;
    }
    auto* paste = form.findChild<QAction*>(QStringLiteral("PasteKitSettings"));
    if (clipboardText.isEmpty()) {
        form.findChild<QAction*>(QStringLiteral("CopyKitSettings"))->trigger();
    } else {
        QGuiApplication::clipboard()->setText(clipboardText);
    }
    QCoreApplication::processEvents();
    ResetPeakResident();
    const long before = ResidentKb("VmRSS:");
    for (auto _ : state) {
        paste->trigger();
    }
    const long peak = ResidentKb("VmHWM:");
    state.counters["refused"] = refusals;
    if (before > 0 && peak > 0) state.counters["peak_growth_mb"] = static_cast<double>(peak - before) / 1024.0;
    QGuiApplication::clipboard()->clear();
}

void BM_PasteHugeClipboard(benchmark::State& state) {
    // 50 MB of short lines, as a log or a page copied by mistake.
    static const QString huge = QString(QStringLiteral("collar = 99\n")).repeated(50 * 1024 * 1024 / 12);
    Paste(state, huge);
}

void BM_PasteKitSettings(benchmark::State& state) { Paste(state, QString()); }

// A pick in the collar list and Save, over and over: with the history kept in
// a folder of its own, against the same with no history.
void SaveKit(benchmark::State& state, bool withHistory) {
    vardolin::Locations places = vardolin::UnpackedLocations(gTempDir.toStdString());
    places.historyFolder =
        withHistory ? std::filesystem::path(gTempDir.toStdString()) / "bench-history" : std::filesystem::path();
    vardolin::ui::Form1 form(places);
    form.ReadSettings();
    form.FillValueLists();
    int notices = 0;
    form.setNotifier([&](QWidget*, QMessageBox::Icon, const QString&, const QString&) { ++notices; });
    form.setAsker([](QWidget*, const QString&, const QString&, const std::vector<vardolin::ui::Answer>&) {
        return vardolin::ui::Answer::Save;
    });
    form.show();
    if (!FolderTreeview1(form)->selectFolder(gKitB) ||
        !Wait([&] { return KitPreview(form)->picturePath().startsWith(gKitB); })) {
        state.SkipWithError("the kit was not loaded");
        return;
    }
    QComboBox* collar = ComboBox(form, 1, 2);
    int saves = 0;
    for (auto _ : state) {
        const int entry = collar->currentIndex() == 1 ? 2 : 1;
        collar->setCurrentIndex(entry);
        emit collar->activated(entry);
        saves += form.SaveKitConfig() ? 1 : 0;
    }
    state.counters["saved"] = saves;
}

void BM_SaveKitWithHistory(benchmark::State& state) { SaveKit(state, true); }
void BM_SaveKitWithoutHistory(benchmark::State& state) { SaveKit(state, false); }

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "Usage: ui_bench [benchmark options] FLAT20000 FLAT10 KITDIR_A KITDIR_B TEMPDIR\n");
        return 2;
    }
    gFlat20000 = QString::fromLocal8Bit(argv[1]);
    gFlat10 = QString::fromLocal8Bit(argv[2]);
    gKitA = QString::fromLocal8Bit(argv[3]);
    gKitB = QString::fromLocal8Bit(argv[4]);
    gTempDir = QString::fromLocal8Bit(argv[5]);
    benchmark::RegisterBenchmark("BM_TreeOpen20000", BM_TreeOpen20000)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BareReadSort20000", BM_BareReadSort20000)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TreeOpen10", BM_TreeOpen10)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TreeListAll20000", BM_TreeListAll20000)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TreeListAll10", BM_TreeListAll10)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SelectKitToPreview", BM_SelectKitToPreview)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReadAndPaintPicture", BM_ReadAndPaintPicture)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PasteHugeClipboard", BM_PasteHugeClipboard)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PasteKitSettings", BM_PasteKitSettings)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SaveKitWithHistory", BM_SaveKitWithHistory)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SaveKitWithoutHistory", BM_SaveKitWithoutHistory)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

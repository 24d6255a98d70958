// Finding a kit by name with the find field above the folder tree, on a folder of
// 20,000 kit folders, each beside its baseline:
// - first results (a new search: the walk, the match, the rows painted) against a
//   bare walk of the same folders that matches each folder's name;
// - one keystroke once the folders are walked (the match and the rows painted)
//   against a bare scan of the same folded paths in memory for the folded words,
//   so that the ratio shows what the field adds to matching, not what folding
//   accents away costs (that is paid once per folder, on the walk).
// The query is fixed and its hits known: the words "kit" and "0012" are both in
// Kit 001200 to Kit 001299, Kit 000120 to Kit 000129, Kit 000012 and Kit 010012.
//
// Usage: filter_bench [benchmark options] FLAT20000

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/paint_counter.h"
#include "ui/FolderFilter.h"
#include "ui/FolderSearch.h"
#include "ui/FolderTree.h"
#include "ui/NameFolding.h"
#include "ui/PathText.h"

namespace {

QString gFlat20000;
const QString kQuery = QStringLiteral("kit 0012");
const QString kOneKeyBefore = QStringLiteral("kit 001");
constexpr int kHits = 112;
constexpr int kHitsOneKeyBefore = 1139;

using vardolin::bench::PaintCounter;

// Runs the event loop until DONE holds, sleeping between events as the window's
// loop does (a loop that spins would bill its own polling to the search while
// the walk runs on its thread); false after a minute without it.
template <class Done>
bool Wait(Done done) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;  // a lost wake-up costs a tick, never the run
    wake.start(100);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (timer.elapsed() > 60000) return false;
    }
    return true;
}

// The tree and its find field as the window has them, rooted at the folder.
struct Finder {
    QWidget window;
    vardolin::ui::FolderTree* tree;
    vardolin::ui::FolderFilter* filter;
    PaintCounter* painted;

    Finder() {
        window.resize(337, 330);
        tree = new vardolin::ui::FolderTree(&window);
        tree->setGeometry(0, 25, 337, 305);
        filter = new vardolin::ui::FolderFilter(tree, &window);
        filter->setGeometry(0, 0, 337, 25);
        painted = new PaintCounter(tree->viewport());
        window.show();
        tree->setRootFolder(gFlat20000);
        Wait([&] { return painted->paints > 0; });
    }
    ~Finder() { delete painted; }

    // Types TEXT in the field and waits until its every hit is shown and painted.
    bool Show(const QString& text, int hits) {
        const int before = painted->paints;
        filter->setText(text);
        return Wait([&] {
            return !filter->isSearching() && filter->results()->matchCount() == hits && painted->paints > before;
        });
    }
};

void BM_FilterFirstResults20000(benchmark::State& state) {
    Finder finder;
    for (auto _ : state) {
        if (!finder.Show(kQuery, kHits)) {
            state.SkipWithError("the hits were not shown");
            break;
        }
        state.PauseTiming();
        finder.filter->clear();  // the next text is a new search, which walks again
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["hits"] = kHits;
}

// A walk of every folder below the root by its entries' types, matching names
// as it goes: each word of the query in the name, ASCII case ignored.
void BM_BareWalkMatch20000(benchmark::State& state) {
    const std::filesystem::path root = vardolin::ui::textPath(gFlat20000);
    const std::string query = kQuery.toStdString();
    const std::vector<std::string> words{query.substr(0, query.find(' ')), query.substr(query.find(' ') + 1)};
    for (auto _ : state) {
        int hits = 0;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_directory()) continue;
            std::string name = it->path().filename().string();
            for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (std::all_of(words.begin(), words.end(),
                            [&](const std::string& word) { return name.find(word) != std::string::npos; }))
                ++hits;
        }
        if (hits != kHits) {
            state.SkipWithError("the bare walk found another number of hits");
            break;
        }
    }
}

void BM_FilterKeystroke20000(benchmark::State& state) {
    Finder finder;
    for (auto _ : state) {
        state.PauseTiming();
        // The folders are walked once; each keystroke after that is timed.
        if (!finder.Show(kOneKeyBefore, kHitsOneKeyBefore)) {
            state.SkipWithError("the hits were not shown");
            break;
        }
        state.ResumeTiming();
        if (!finder.Show(kQuery, kHits)) {
            state.SkipWithError("the hits were not shown");
            break;
        }
    }
    state.counters["hits"] = kHits;
}

// The folded paths as the walk hands them to the window, scanned for the folded words of the query.
void BM_BareScan20000(benchmark::State& state) {
    std::vector<QString> paths;
    for (const auto& entry : std::filesystem::directory_iterator(vardolin::ui::textPath(gFlat20000))) {
        if (entry.is_directory())
            paths.push_back(vardolin::ui::foldedChildPath(QString(), vardolin::ui::pathText(entry.path().filename())));
    }
    for (auto _ : state) {
        int hits = 0;
        const QStringList words = vardolin::ui::findWords(kQuery);
        for (const QString& path : paths) {
            if (vardolin::ui::matchesAll(path, words)) ++hits;
        }
        if (hits != kHits) {
            state.SkipWithError("the bare scan found another number of hits");
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: filter_bench [benchmark options] FLAT20000\n");
        return 2;
    }
    gFlat20000 = QString::fromLocal8Bit(argv[1]);
    using Function = void (*)(benchmark::State&);
    const auto add = [](const char* name, Function function, benchmark::TimeUnit unit) {
        benchmark::RegisterBenchmark(name, function)->UseRealTime()->MeasureProcessCPUTime()->Unit(unit);
    };
    add("BM_FilterFirstResults20000", BM_FilterFirstResults20000, benchmark::kMillisecond);
    add("BM_BareWalkMatch20000", BM_BareWalkMatch20000, benchmark::kMillisecond);
    add("BM_FilterKeystroke20000", BM_FilterKeystroke20000, benchmark::kMicrosecond);
    add("BM_BareScan20000", BM_BareScan20000, benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

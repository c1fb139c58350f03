// Reading drill files and laying out their words, at the size of a large
// lesson pack: the cost per entry, and the heap a store keeps per entry set
// beside the bytes of its file (they should stay in proportion).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "lesson/vocabwords.h"
#include "platform/image.h"
#include "tests/support/tempfolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGlyphs = 200;

// A private working folder with generated drill files; the readers only open
// names inside the working directory.
class Workspace {
public:
    static Workspace& get() {
        static Workspace w;
        return w;
    }

    const ImageTable& images() const { return images_; }

    // A drill file of the given number of entries, each with a hint and two
    // boxes of three glyphs in all, made on first use.
    const std::string& drillFile(int entries) {
        auto it = files_.find(entries);
        if (it != files_.end()) return it->second;
        std::string name = "drill-" + std::to_string(entries) + ".txt";
        std::ofstream out(name, std::ios::binary);
        for (int i = 0; i < entries; ++i) {
            int g = 1 + (i * 7) % kGlyphs;
            out << "W:word number " << i << "\nH:a hint for word " << i << "\nB:" << g << ":0:0:100:50:"
                << 1 + (g * 3) % kGlyphs << ":0:50:100:100\nB:" << 1 + (g * 11) % kGlyphs << ":10:0:90:100\n";
        }
        return files_.emplace(entries, name).first->second;
    }

    ~Workspace() {
        std::error_code ec;
        fs::current_path(saved_, ec);
    }

private:
    Workspace() : saved_(fs::current_path()) {
        fs::current_path(dir_.path());
        for (int i = 0; i < kGlyphs; ++i) {
            images_.push_back(std::make_shared<korvane::LoadImage>(
                platform::Image::fromSurface(platform::Surface(20 + i % 40, 20 + i % 30))));
        }
    }

    fs::path saved_;
    pelorintest::TempFolder dir_{"pelorin-bench"};
    ImageTable images_;
    std::map<int, std::string> files_;
};

std::size_t heapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_ReadDrillFile(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const std::string& name = Workspace::get().drillFile(entries);
    for (auto _ : state) {
        VocabWords store(name, kGlyphs);
        benchmark::DoNotOptimize(store.getNumStored());
    }
    state.SetItemsProcessed(state.iterations() * entries);

    // What one store keeps, measured outside the timed loop.
    std::size_t before = heapInUse();
    auto kept = std::make_unique<VocabWords>(name, kGlyphs);
    std::size_t after = heapInUse();
    if (kept->getNumStored() != entries) state.SkipWithError("the store lost entries");
    state.counters["heap_bytes_per_entry"] = double(after - before) / entries;
    state.counters["file_bytes_per_entry"] = double(fs::file_size(name)) / entries;
}
BENCHMARK(BM_ReadDrillFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FetchPlacesOfEveryWord(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const ImageTable& images = Workspace::get().images();
    VocabWords store(Workspace::get().drillFile(entries), kGlyphs);
    for (auto _ : state) {
        for (int w = 1; w <= entries; ++w) benchmark::DoNotOptimize(store.fetchPlaces(w, images));
    }
    state.SetItemsProcessed(state.iterations() * entries);
    state.counters["entries"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FetchPlacesOfEveryWord)->Arg(100000)->Unit(benchmark::kMillisecond);

// A whole cycle of the random order: each call of getNewWord that starts a
// cycle builds a permutation of every entry.
void BM_WordOrderCycle(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    VocabWords store(Workspace::get().drillFile(entries), kGlyphs);
    for (auto _ : state) {
        for (int i = 0; i < entries; ++i) benchmark::DoNotOptimize(store.getNewWord());
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_WordOrderCycle)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

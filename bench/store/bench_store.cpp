// The cost of the periodic save: one flush of the 30 keys the game keeps (numbers, integers,
// 13-element arrays and 13 x 3 tables), one flush per repetition so that the median and the 99th
// percentile are those of single flushes; and the cost of the checkpoint done on going away.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/SqliteStore.h"
#include "support/TempDir.h"

namespace {

using pelmo::IntArray;
using pelmo::IntTable;

constexpr int KEYS = 30;

// One temporary record for the whole program, removed at exit.
class BenchRecord {
public:
    BenchRecord() {
        store_ = pelmo::SqliteStore::open(dir_.path(), "bench");
        if (!store_->onDisk()) std::abort();
        keys_.reserve(KEYS);
        for (int i = 0; i < KEYS; ++i) keys_.push_back("key" + std::to_string(i));
    }
    ~BenchRecord() { store_.reset(); }

    void writeAll(int g) {
        for (int i = 0; i < KEYS; ++i) {
            switch (i % 4) {
                case 0: store_->set(keys_[i], g * 1234.5 + i); break;
                case 1: store_->set(keys_[i], static_cast<std::int32_t>(g + i)); break;
                case 2: store_->set(keys_[i], IntArray(13, g + i)); break;
                default: store_->set(keys_[i], IntTable(13, IntArray{g, i, 1})); break;
            }
        }
    }

    pelmo::SqliteStore& store() { return *store_; }

private:
    pelmo::test::TempDir dir_;
    std::unique_ptr<pelmo::SqliteStore> store_;
    std::vector<std::string> keys_;
};

BenchRecord& record() {
    static BenchRecord r;
    return r;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void BM_Flush30Keys(benchmark::State& state) {
    static int generation = 0;
    auto& r = record();
    for (auto _ : state) {
        state.PauseTiming();
        r.writeAll(++generation);
        // A game session checkpoints when it goes away; keep the journal at a session's size.
        if (generation % 1000 == 0) r.store().checkpoint();
        state.ResumeTiming();
        if (!r.store().flush()) state.SkipWithError("flush failed");
    }
}
BENCHMARK(BM_Flush30Keys)
    ->Iterations(1)
    ->Repetitions(5000)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMicrosecond);

// set() of the 30 keys, as the game does them before each flush.
void BM_Set30Keys(benchmark::State& state) {
    int generation = 0;
    auto& r = record();
    for (auto _ : state) r.writeAll(++generation);
    r.store().flush();
}
BENCHMARK(BM_Set30Keys)->Unit(benchmark::kMicrosecond);

// A checkpoint after a minute of play (60 flushes at the save rate of about one a second).
void BM_CheckpointAfter60Flushes(benchmark::State& state) {
    static int generation = 0;
    auto& r = record();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 60; ++i) {
            r.writeAll(++generation);
            r.store().flush();
        }
        state.ResumeTiming();
        r.store().checkpoint();
    }
}
BENCHMARK(BM_CheckpointAfter60Flushes)
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); })
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

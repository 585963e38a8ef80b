// Helper for the kill test: rewrites the 30 kill keys with a rising generation and flushes after
// each, printing "flushed g" once a flush has returned, until the test kills it. Every 64th
// generation it also checkpoints, and a backup is taken every 50 flushes, so that kills land inside
// checkpoints and backups too.
#include <cstdio>
#include <cstdlib>

#include "KillKeys.h"
#include "platform/store/SqliteStore.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_writer FOLDER\n");
        return 2;
    }
    pelmo::StoreOptions options;
    options.backupEveryFlushes = 50;
    auto store = pelmo::SqliteStore::open(argv[1], "kill", options);
    if (!store->onDisk()) {
        std::fprintf(stderr, "store_writer: no record in %s\n", argv[1]);
        return 2;
    }
    int start = 0;
    if (store->get(pelmo::test::killKeyName(0))) {
        auto g = pelmo::test::killGeneration(store->get(pelmo::test::killKeyName(0)));
        if (!g) {
            std::fprintf(stderr, "store_writer: key00 does not hold a generation\n");
            return 2;
        }
        start = *g;
    }
    std::printf("ready %d\n", start);
    std::fflush(stdout);
    // Bounded so that a writer whose test died without killing it still ends.
    for (int g = start + 1; g < start + 1000000; ++g) {
        for (int i = 0; i < pelmo::test::KILL_KEY_COUNT; ++i) {
            store->set(pelmo::test::killKeyName(i), pelmo::test::killKeyValue(i, g));
        }
        if (!store->flush()) {
            std::fprintf(stderr, "store_writer: flush of generation %d failed\n", g);
            return 1;
        }
        std::printf("flushed %d\n", g);
        std::fflush(stdout);
        if (g % 64 == 0) store->checkpoint();
    }
    return 0;
}

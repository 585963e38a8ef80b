#include "platform/core/ProgramPages.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace pelmo {

namespace {

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// Whether the object asks for its code to be relocated in place (DT_TEXTREL, DF_TEXTREL): then
// even its read-only segments were written.
bool writesItsText(const dl_phdr_info& info) {
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info.dlpi_phdr[i];
        if (ph.p_type != PT_DYNAMIC) continue;
        for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + ph.p_vaddr); d->d_tag != DT_NULL; ++d) {
            if (d->d_tag == DT_TEXTREL) return true;
            if (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL)) return true;
        }
    }
    return false;
}

int releaseObject(dl_phdr_info* info, std::size_t, void* data) {
    auto& released = *static_cast<std::int64_t*>(data);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // The kernel's own object (the vDSO) is not the process's to give back.
    const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
    if (name.starts_with("linux-vdso") || name.starts_with("linux-gate") || writesItsText(*info)) return 0;
    // Pages that are or were written: the writable segments and the part made read-only after
    // relocation, widened to whole pages.
    Range written[16];
    int nWritten = 0;
    for (int i = 0; i < info->dlpi_phnum && nWritten < 16; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        const bool writable = ph.p_type == PT_LOAD && (ph.p_flags & PF_W);
        if (!writable && ph.p_type != PT_GNU_RELRO) continue;
        const std::uintptr_t b = info->dlpi_addr + ph.p_vaddr;
        written[nWritten++] = {b / page * page, (b + ph.p_memsz + page - 1) / page * page};
    }
    if (nWritten == 16) return 0;  // more than an object has: leave it alone
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W)) continue;
        // Whole pages inside the segment only: its ends may share a page with a neighbour.
        const std::uintptr_t b = info->dlpi_addr + ph.p_vaddr;
        const Range whole{(b + page - 1) / page * page, (b + ph.p_memsz) / page * page};
        Range pieces[17];
        int n = 0;
        if (whole.begin < whole.end) pieces[n++] = whole;
        for (int w = 0; w < nWritten; ++w) {
            const Range& x = written[w];
            Range left[17];
            int m = 0;
            for (int k = 0; k < n; ++k) {
                const Range& p = pieces[k];
                if (x.end <= p.begin || x.begin >= p.end) {
                    left[m++] = p;
                    continue;
                }
                if (p.begin < x.begin) left[m++] = {p.begin, x.begin};
                if (x.end < p.end) left[m++] = {x.end, p.end};
            }
            std::copy(left, left + m, pieces);
            n = m;
        }
        for (int k = 0; k < n; ++k)
            if (madvise(reinterpret_cast<void*>(pieces[k].begin), pieces[k].end - pieces[k].begin, MADV_DONTNEED) == 0)
                released += static_cast<std::int64_t>(pieces[k].end - pieces[k].begin);
    }
    return 0;
}

// A debugger writes its breakpoints into the code's pages: those would go with them. Read without
// allocating, as the game does it while it plays.
bool traced() {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[8192];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    const char* at = std::strstr(text, "\nTracerPid:");
    return at && std::atoi(at + 11) != 0;
}

}  // namespace

std::int64_t ProgramPages::releaseUnwritten() {
    if (traced()) return 0;
    std::int64_t released = 0;
    dl_iterate_phdr(releaseObject, &released);
    return released;
}

}  // namespace pelmo

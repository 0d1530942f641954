// The peak memory a piece of work adds to the process, read from /proc/self/status (Linux).
// Header-only: the tests and the benchmarks both measure with it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <malloc.h>

// Under AddressSanitizer the resident set says nothing about what a piece of work allocates:
// every allocation carries shadow memory and redzones, and freed blocks stay in quarantine
// (resident) instead of going back to the system. Measurements of peaks are skipped there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSetMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentSetMeasurable = false;
#else
constexpr bool kResidentSetMeasurable = true;
#endif
#else
constexpr bool kResidentSetMeasurable = true;
#endif

// A number of kB from /proc/self/status ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline qint64 StatusKiB(const QByteArray& key) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ')[0].toLongLong();
    return -1;
}

// The most memory `work` added to the process at once, in bytes (-1 when it cannot be
// measured): the peak resident set is reset to the current one first (clear_refs 5). Every
// block from 1 MiB up is mapped for itself and unmapped when freed (glibc would otherwise raise
// that threshold after the first free and keep the pages of freed pictures resident, where the
// next picture's pixels would not count).
template <typename Work> qint64 PeakAdded(Work work) {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    malloc_trim(0);
    QFile clear("/proc/self/clear_refs");
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return -1;
    clear.close();
    const qint64 before = StatusKiB("VmRSS");
    work();
    return (StatusKiB("VmHWM") - before) * 1024;
}

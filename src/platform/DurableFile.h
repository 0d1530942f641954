// Replacing a file's whole content so that it is always either the old file or the new one,
// and the stamp that tells whether a file changed on disk since it was read.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

// Where the file's bytes stand on disk: a read made while the stamp is unchanged still
// holds. (Nanosecond times and the inode catch a replacement and nearly every edit; an edit
// in place to the same size within one tick of the file system's clock is not seen.)
struct TFileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};

    static TFileStamp Of(const struct stat& st) {
        return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const TFileStamp& o) const {
        return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
               Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec &&
               Changed.tv_sec == o.Changed.tv_sec && Changed.tv_nsec == o.Changed.tv_nsec;
    }
};

// The file's stamp now; a file that cannot be reached has the empty stamp (Exists false).
TFileStamp StampOf(const QByteArray& path);

// What a run of saves to one file shares between its saves.
struct TSaveRun {
    QByteArray Unsynced; // the file written without fsync since the last commit, or empty
    // The content the last save replaced, under a temporary name beside the file: the next
    // save of the run overwrites it and swaps it in (empty: none). Removed at the commit.
    QByteArray Spare;
};

// What a save replaced: the file written (a symbolic link's target) and its stamp after.
struct TSaved {
    QByteArray Target;
    TFileStamp Stamp;
};

// Writes the whole content to a file beside the target and puts it in the target's place,
// so the target is either the old file or the new one, never a part of either. Every
// failure (short write, full disk, size limit, read-only file or folder) returns false with
// the target untouched. (QSaveFile is not used: it commits a file cut short when a write
// fails after a partial write.)
//
// Outside a run (run null) the save is durable: the new file is synced before it
// replaces the target and the folder after. In a run, the first save since a commit is
// durable as well, so the content from before the run is never at risk; later ones write
// the content the previous save replaced (kept as the spare) in place and swap the two
// names, which spares creating and deleting a file per key (about 40 times cheaper on ext4,
// where a rename over a file also starts writing it), and leave the sync to the commit.
bool SaveBytes(const QString& fileName, const QByteArray& bytes, TSaveRun* run, TSaved& saved);
// Makes the run's saves durable (the file and its folder synced) and removes its spare copy;
// false when a sync failed.
bool CommitSaveRun(TSaveRun& run);

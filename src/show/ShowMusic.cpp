#include "show/ShowMusic.h"

// The playlist has not landed in this tree yet: its playing does nothing until then.
void ShowMusicStop() {}
void ShowMusicSetPlaylist(const QStringList&, bool, bool) {}
void ShowMusicPlayNext() {}
void ShowMusicClearPlaylist() {}

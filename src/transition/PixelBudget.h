// One pixel budget (PictureMemoryBudget bytes) shared by every decode in the process: the show
// windows of all monitors decode at the same time, each on its loader's thread, and together
// they never hold more pixels than one picture may have.
//
// A decode reserves the bytes of the pixels it is about to allocate and keeps them until its
// full-size picture is dropped (the fitted picture it hands over is not counted). A
// reservation that does not fit into what is free waits for the others to release theirs,
// except on the application's (GUI) thread, which never waits: there it is refused at once,
// and the decode fails like a picture that cannot be read. More than the whole budget is
// always refused.
#pragma once

#include <QtGlobal>

class TPixelReservation {
public:
    TPixelReservation() = default;
    ~TPixelReservation(); // releases everything it holds
    TPixelReservation(const TPixelReservation&) = delete;
    TPixelReservation& operator=(const TPixelReservation&) = delete;

    // Adds `bytes` to what this reservation holds; false (holding what it held) when the
    // budget cannot give them.
    bool Acquire(qint64 bytes);
    qint64 Held() const { return Held_; }

    // Bytes held by every reservation of the process, and the reservations waiting for more.
    static qint64 HeldByAll();
    static int Waiting();

private:
    qint64 Held_ = 0;
};
